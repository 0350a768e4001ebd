/*
 * Carries a limiter's curve through its stages: frame peaks become dB over the threshold, dB
 * values get an exponential release, and reductions become linear gains. The functions keep no
 * state of their own, so a caller that works in blocks passes the release state back in.
 */
#include <zerizizerid/dynamics/detail/limiter_math.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/decibels.h>

#include <algorithm>
#include <cmath>

namespace dsp::detail {

namespace vec = kivaccelerate::utility;

float BaseActivity(float stretchedCharacter) {
    constexpr float kOnset = 0.5f;
    constexpr float kSlope = 0.7f;
    constexpr float kLargest = 0.9f;
    // A character of 1 gives (1 - 0.5) * 0.7 = 0.35; the top is reached at about 1.79.
    return utility::Clamped((stretchedCharacter - kOnset) * kSlope, 0, kLargest);
}

void FindFramePeaks(std::span<const float* const> channels, std::size_t first, std::span<float> peaks) {
    std::ranges::fill(peaks, 0.0f);
    for (const float* channel : channels)
        for (std::size_t i = 0; i < peaks.size(); ++i)
            peaks[i] = std::max(peaks[i], std::abs(channel[first + i]));
}

void MapPeaks(std::span<const float> peaks, float thresholdDb, float* map) {
    const std::size_t frames = peaks.size();
    const float threshold = DbToGain(thresholdDb);
    if (vec::Max(frames, peaks.data()) <= threshold) return vec::Zero(frames, map);

    // The floor keeps silence away from the logarithm's slow path.
    vec::Copy(frames, peaks.data(), map);
    vec::Threshold_LT_InPlace(frames, map, threshold);
    vec::Ln(frames, map, map);
    for (std::size_t i = 0; i < frames; ++i) map[i] = map[i] * kDbPerNeper - thresholdDb;
    // Tests the untouched peaks, so `map` must not overlap them. Frames raised to the threshold
    // would otherwise keep a rounding residue instead of the exact 0 that later stages can test
    // for.
    for (std::size_t i = 0; i < frames; ++i) map[i] = peaks[i] > threshold ? map[i] : 0;
}

float ReleaseExponentially(std::span<const float> levels, float factor, float state, float* out) {
    for (const float level : levels) *out++ = state = std::max(level, SnapToZero(state * factor));
    return state;
}

void ReductionsToGains(std::span<float> curve) {
    // Without any reduction the gain is exactly 1 and the exponential is skipped. Otherwise 6 dB
    // becomes about 0.5.
    if (vec::MaxAbs(curve.size(), curve.data()) == 0) return vec::Set(curve.size(), curve.data(), 1);
    vec::MulConstant_InPlace(curve.size(), curve.data(), -kNepersPerDb);
    vec::Exp(curve.size(), curve.data(), curve.data());
}

}  // namespace dsp::detail
