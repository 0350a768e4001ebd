#pragma once

#include <kivcore/export.h>
#include <kivcore/small_block_allocator.h>

#include <cstdint>

namespace dsp::guitarsuite::boxmodeler {

/// One built-in impulse response: mono, 16 bits, 44.1 kHz.
struct ModelEntry {
    std::uint64_t sizeInBytes;
    const std::int16_t* data;
    const char* name;  ///< "Model12.dat1" for box model 12 and microphone 1.
};

/// Replaces `out` by the response of box `model` (0 to 14) through microphone `mic` (0 neutral, 1 close and
/// bright, 2 distant and dark). Any other pair gives model 0 with microphone 0.
///
/// At 44.1 kHz a response leaves the level of pink noise unchanged. For any other rate it is resampled,
/// which is slow, and not scaled back: its gain grows with the rate, by 6.8 dB at 96 kHz. Allocates.
ZERIZIZERID_API void GenerateImpulse(kivcore::utility::SmallBlockAllocator::vector<float>& out,
                                     float sampleRate, unsigned model, unsigned mic);

}  // namespace dsp::guitarsuite::boxmodeler
