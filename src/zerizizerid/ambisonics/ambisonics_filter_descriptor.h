#pragma once

#include <kivcore/export.h>

#include <cstdint>

namespace dsp::ambi {

/// The directions of a set of head-related impulse responses, which is a grid of 25 by 50.
///
/// Response [i][j] belongs to the front turned by `azimuths[i]` toward the right ear, and then by
/// `elevations[j]` about the axis through the ears. An elevation of +90° points down.
struct ZERIZIZERID_API AmbisonicsFilterDescriptor {
    static constexpr int kNumAzimuths = 25;
    static constexpr int kNumElevations = 50;
    static constexpr int kNumTaps = 200;

    /// The library reads none of these three.
    std::uint64_t reserved0;
    std::uint64_t reserved1;
    std::uint64_t reserved2;

    float* elevations;  ///< 50 angles in degrees.
    float* azimuths;    ///< 25 angles in degrees.
};

}  // namespace dsp::ambi
