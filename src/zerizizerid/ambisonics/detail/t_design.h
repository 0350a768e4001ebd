#pragma once

/// @file
/// Spherical t-designs: sets of directions over which every polynomial of degree up to the strength t has
/// the same mean as over the whole sphere. The coordinates have six decimals, so that holds to about 5e-6.

#include <zerizizerid/ambisonics/detail/spherical_point.h>

#include <map>

namespace dsp::ambi {

/// Designs by strength; those of equal strength stand in order of preference.
using TDesignTable = std::multimap<int, Directions>;

TDesignTable buildTDesignTable();

/// The preferred design of a strength from 0 to 21, which is not always the smallest. Throws
/// std::runtime_error for any other. The first call builds the table; safe on any thread.
const Directions& getTDesign(int strength);

}  // namespace dsp::ambi
