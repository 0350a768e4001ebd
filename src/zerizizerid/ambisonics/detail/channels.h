#pragma once

/// @file
/// Which harmonic a channel carries, and at what scale. Indices and orders are 0 or more. Every function
/// throws std::runtime_error for an unknown ordering.

#include <zerizizerid/ambisonics/conventions.h>

namespace dsp::ambi {

void indToDegreeOrder(int index, ChannelOrdering ordering, int& order, int& degree);

/// Also throws for a degree beyond its order, except in ACN and at order 0 of FM.
void degreeOrderToInd(int& index, ChannelOrdering ordering, int order, int degree);

/// What the channel's associated Legendre function is multiplied by; 1 for an unknown normalisation.
/// Also throws for MAX_N above order 3.
double normalizationFactor(int index, Normalization normalization, ChannelOrdering ordering);

}  // namespace dsp::ambi
