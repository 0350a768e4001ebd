#pragma once

/// @file
/// The one way in which every stage of the engine rounds, clamps, ramps and wraps, so that stages which
/// derive the same quantity agree on it to the last bit. All are defined for every argument.

#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <numbers>

namespace dsp::stretch::dezido {

inline constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
inline constexpr float kInverseTwoPi = 1 / kTwoPi;

/// The nearest integer, halves away from zero. A value out of range gives the nearest limit, and NaN
/// gives 0. A double is meant to pass through float on its way in; for stream positions, which outgrow
/// that, use RoundPosition().
constexpr std::int32_t RoundToInt32(float x) {
    return RoundHalfAway<std::int32_t>(x);
}
constexpr std::int64_t RoundToInt(float x) {
    return RoundHalfAway<std::int64_t>(x);
}

/// Rounds a count of samples from the start of a stream: like RoundToInt() while a float still holds
/// halves, and in double precision from 2^23 on.
constexpr std::int64_t RoundPosition(double position) {
    constexpr double kFloatLimit = 1 << 23;
    if (-kFloatLimit < position && position < kFloatLimit) return RoundToInt(static_cast<float>(position));
    return RoundHalfAway<std::int64_t>(position);
}

/// 0 up to and including `lo`, otherwise 1 from `hi` on, and a straight line between. NaN stays NaN.
constexpr float LinearRamp(float x, float lo, float hi) {
    if (lo >= x) return 0.0f;
    if (x >= hi) return 1.0f;
    return (x - lo) / (hi - lo);
}

/// max(lo, min(hi, x)): crossed limits give `lo`, and NaN counts as above `hi`.
constexpr int ClampInt(int x, int lo, int hi) {
    return utility::Clamped(x, lo, hi);
}
constexpr void ClampIntInPlace(int& x, int lo, int hi) {
    x = ClampInt(x, lo, hi);
}
constexpr float ClampFloat(float x, float lo, float hi) {
    return utility::Clamped(x, lo, hi);
}

/// `radians` less the nearest whole number of turns: from -pi to pi, give or take the rounding of the
/// argument. Half turns change sides, so pi gives -pi. Beyond 2^30 turns nothing is promised of the range.
constexpr float WrapPhase(float radians) {
    // RoundToInt32() without its branches, which random phases would mispredict and loops could not
    // vectorise.
    constexpr std::int32_t kSignBit = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMostTurns = std::bit_cast<std::int32_t>(0x1p30f);
    const auto turns = std::bit_cast<std::int32_t>(radians * kInverseTwoPi);
    const auto size = std::bit_cast<float>(std::min(turns & ~kSignBit, kMostTurns));
    const auto whole = static_cast<float>(static_cast<std::int32_t>(size + 0.5f));
    return radians - std::bit_cast<float>(std::bit_cast<std::int32_t>(whole) | (turns & kSignBit)) * kTwoPi;
}

}  // namespace dsp::stretch::dezido
