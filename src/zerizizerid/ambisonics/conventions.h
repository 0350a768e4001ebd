#pragma once

/// @file
/// How a sound field is laid out. A field of order L has (L + 1)² channels, one for each real spherical
/// harmonic of order l = 0..L and degree m = -l..l. The axes are right-handed: x to the front, y to the
/// left, z up.

#include <cstdint>

namespace dsp::ambi {

/// The channels of order l always stand at l² to l² + 2l; the orderings differ within that range.
enum ChannelOrdering : std::int32_t {
    FM = 0,   ///< Furse-Malham: m = 0, +1, -1, ..., +l, -l, except that order 1 is +1, -1, 0.
    SID = 1,  ///< Single index designation: m = +l, -l, ..., +1, -1, 0.
    ACN = 2,  ///< Ambisonic channel number: m = -l, ..., +l.
};

/// The scale of each harmonic.
enum Normalization : std::int32_t {
    MAX_N = 0,  ///< Furse-Malham weights: channel 0 peaks at 1/√2, every other at 1. Up to order 3 only.
    SN3D = 1,   ///< Schmidt semi-normalisation.
    N3D = 2,    ///< Orthonormal over the sphere, so channel 0 is 1/√(4π), not 1.
};

}  // namespace dsp::ambi
