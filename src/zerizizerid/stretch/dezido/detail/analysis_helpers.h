#pragma once

/// @file
/// Small operations that the analysers and the vocoder share.

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/copy.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

namespace dsp::stretch::dezido {

/// The index of the first largest of values[first] to values[last], both included; `first`, without a read,
/// when `last` is not above it. NaNs are passed over.
inline int RangeMaxIndex(const float* values, int first, int last) {
    if (last <= first) return first;
    const auto count = static_cast<std::size_t>(last - first) + 1;
    return first + static_cast<int>(kivaccelerate::utility::MaxIndex(count, values + first));
}

/// max(min(x, hi), lo).
constexpr unsigned ClampIndex(unsigned x, unsigned lo, unsigned hi) {
    return utility::Clamped(x, lo, hi);
}

/// Replaces `*x` by ClampIndex(*x, lo, hi), and returns what it was before.
constexpr unsigned ClampInPlace(unsigned* x, unsigned lo, unsigned hi) {
    return std::exchange(*x, ClampIndex(*x, lo, hi));
}

/// Where position `x`, which may be negative, lies in a ring of `n` places (at least 1).
constexpr unsigned PositiveModulo(std::int64_t x, unsigned n) {
    const std::int64_t remainder = x % n;
    return static_cast<unsigned>(remainder < 0 ? remainder + n : remainder);
}

inline double HzToMel(double hz) {
    return 1127.01048 * std::log(1 + hz / 700);
}

/// The coefficient a of y += a * (x - y), updated `rate` times a second; 1 unless the time is positive.
inline float SmoothingCoefficient(float timeSeconds, float rate) {
    return timeSeconds > 0 ? AudioProcessor::TimeToIirA(timeSeconds, rate) : 1.0f;
}

/// state[i] += (target[i] - state[i]) * coefficient.
inline void SmoothTowards(const float* target, float coefficient, std::span<float> state) {
    for (std::size_t i = 0; i < state.size(); ++i) state[i] += (target[i] - state[i]) * coefficient;
}

/// y[k] = y[k - 1] + (x[k] - y[k - 1]) * coefficient, in place and from y[0] = x[0]. The recursion's latency
/// is the whole cost, so it advances two values at a time.
template <class Iterator>
void SmoothOnePole(Iterator first, Iterator last, float coefficient) {
    const float decay = 1 - coefficient;
    const float decayOfTwo = decay * decay;
    float state = *first++;
    for (; last - first >= 2; first += 2) {
        const float firstInput = coefficient * first[0];
        const float bothInputs = coefficient * first[1] + decay * firstInput;
        first[0] = decay * state + firstInput;
        first[1] = state = decayOfTwo * state + bothInputs;
    }
    if (first != last) *first = decay * state + coefficient * *first;
}

/// What a change of level adds to a spectral flux: a fall counts a tenth as much as a rise.
constexpr float WeighChange(float change) {
    return std::max(change, -0.1f * change);
}

/// Fills `mono` with what the analysers listen to: the sum of the first two channels, or the only one, from
/// `offset` on.
inline void MixToMono(const float* const* in, unsigned channels, std::size_t offset, std::span<float> mono) {
    if (channels > 1)
        kivaccelerate::utility::Add(mono.size(), in[0] + offset, in[1] + offset, mono.data());
    else
        kivaccelerate::utility::Copy(mono.size(), in[0] + offset, mono.data());
}

}  // namespace dsp::stretch::dezido
