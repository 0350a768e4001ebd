#pragma once

namespace dsp::clickreduction {

inline constexpr unsigned kHopsPerTransform = 4;

/// The power of two from 8 to 16384 that is nearest to `samples`.
constexpr unsigned NearestTransformSize(float samples) {
    unsigned size = 8;
    while (size < 16384 && samples > 1.5f * static_cast<float>(size)) size *= 2;
    return size;
}

constexpr unsigned GetFFTSizeForSampleRate(float sampleRate) {
    return NearestTransformSize(sampleRate * 0.00625f);
}

/// The hop, which is also how much the suppressor takes at a time.
constexpr unsigned GetFrameSizeForSampleRate(float sampleRate) {
    return GetFFTSizeForSampleRate(sampleRate) / kHopsPerTransform;
}

/// The transform that the detector is tuned for. At a rate that gets another one, it stays off.
constexpr unsigned GetDetectionSizeForSampleRate(float sampleRate) {
    return NearestTransformSize(sampleRate * 0.006f);
}

}  // namespace dsp::clickreduction
