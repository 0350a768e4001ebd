#pragma once

namespace dsp::pitch {

/// energy[k] = the sum of the first k squares of `samples`, for k from 0 to `count` inclusive.
inline void RunningEnergy(const float* samples, int count, float* energy) {
    float sum = 0;
    energy[0] = 0;
    for (int i = 0; i < count; ++i) {
        sum += samples[i] * samples[i];
        energy[i + 1] = sum;
    }
}

}  // namespace dsp::pitch
