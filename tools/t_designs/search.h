#pragma once

#include "symmetry.h"

/// Finds `size` distinct points, written to six decimals, that form a design of exactly that strength. One
/// that `carriesLoudspeakers` also gives a well-conditioned decoder. The same arguments give the same points.
Points FindDesign(int size, int strength, bool carriesLoudspeakers);
