#pragma once

#include <cstddef>

namespace dsp::detail {

/// Scales the difference of a stereo pair and keeps its sum: a gain of 0 gives mono, 1 changes nothing.
inline void ScaleSide(std::size_t frames, float* left, float* right, float sideGain) {
    for (std::size_t i = 0; i < frames; ++i) {
        const float sum = left[i] + right[i];
        const float difference = (left[i] - right[i]) * sideGain;
        left[i] = (sum + difference) * 0.5f;
        right[i] = (sum - difference) * 0.5f;
    }
}

}  // namespace dsp::detail
