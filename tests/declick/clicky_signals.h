#pragma once

#include <support/measures.h>
#include <support/signals.h>

namespace dsp::test {

inline constexpr std::size_t kClickSpacing = 3001;

/// Two tones over a noise floor, without which no model would be well conditioned.
inline Samples CleanTones(std::size_t frames, std::uint64_t seed = 1) {
    return Mixed(Mixed(Sine(frames, 440, 44100, 0.2), Sine(frames, 1230, 44100, 0.1)),
                 GaussianNoise(frames, 0.001, seed));
}

/// Adds a spike, or a burst of noise if `length` is over 1, at every multiple of kClickSpacing but 0.
inline Samples WithClicks(SampleSpan clean, std::size_t length) {
    return Mixed(clean, length == 1 ? Clicks(clean.size(), kClickSpacing, kClickSpacing, 0.5)
                                    : Bursts(clean.size(), kClickSpacing, kClickSpacing, length, 0.3, 7));
}

/// How far the repair brought the error down.
inline double RepairGainDb(SampleSpan clean, SampleSpan damaged, SampleSpan repaired) {
    return SnrDb(clean, repaired) - SnrDb(clean, damaged);
}

}  // namespace dsp::test
