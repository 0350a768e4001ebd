#pragma once

/// @file
/// Operations on arrays with one value for each bin, shared by the stages of the noise remover.

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/utility.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>

namespace dsp::denoise {

namespace vec = kivaccelerate::utility;

using Bins = kivaccelerate::AlignedVector<double>;
using FloatBins = kivaccelerate::AlignedVector<float>;

inline void DbToGains(std::size_t count, const double* db, double* gains) {
    vec::ScaledExp(count, db, gains, std::numbers::ln10 / 20);
}

inline void GainsToDb(std::size_t count, const double* gains, double* db) {
    vec::ScaledLn(count, gains, db, 20 / std::numbers::ln10);
}

/// For bases that are not negative and a positive exponent.
template <class T>
void RaiseToPower(std::size_t count, const T* bases, T* powers, T exponent) {
    vec::Power(count, bases, powers, exponent);
}

// What only goes into a gain may pass through single precision, in which a gain ends anyway: the functions
// run several times as fast there. Logarithms stay in double: a level held against a profile in decibels
// decides whether a bin deviates at all.

/// The exponent is taken in double and only its float part goes through the single-precision exponential;
/// the rest, below a millionth, multiplies the result as 1 + rest. Rounding a level of -150 dB itself to a
/// float would move its gain by ten units in the last place.
inline void DbToGainsInSingle(std::size_t count, const double* db, double* gains) {
    vec::ExpInSingle(count, db, gains, std::numbers::ln10 / 20);
}

inline void RaiseToPowerInSingle(std::size_t count, const double* bases, double* powers, float exponent) {
    vec::PowerInSingle(count, bases, powers, exponent);
}

/// A one-pole smoother with one speed up and another down. A retention is the part of the old value that
/// stays.
template <class T>
struct Follower {
    T riseRetention;
    T fallRetention;

    /// Without a branch, which noise would make unpredictable.
    T Next(T value, T target) const {
        const T excess = value - target;
        return target + (excess * ((fallRetention + riseRetention) / 2) +
                         std::abs(excess) * ((fallRetention - riseRetention) / 2));
    }

    void Follow(std::span<T> values, const T* targets) const {
        const Follower local = *this;
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = local.Next(values[i], targets[i]);
    }
};

namespace spreading {

inline constexpr double kSpread = 0.2;

/// Raises each value, in order, to at least a fifth of the one before it as it then stands. Element k is
/// first[k * step].
///
/// One long chain of dependent steps would leave the processor waiting, so eight stretches run side by
/// side, each as if the value before it were 0. The true value before a stretch is at least as large, and
/// raising a finished value again by it gives what the chain would have: max(a, max(b, v)) = max(a, v) for
/// a >= b. Running it on until a value comes out unchanged repairs a stretch; where a skirt meets larger
/// values, that is within a few steps.
inline void Sweep(double* first, std::ptrdiff_t count, std::ptrdiff_t step) {
    constexpr std::ptrdiff_t kStretches = 8;
    const auto at = [first, step](std::ptrdiff_t k) -> double& { return first[k * step]; };
    const std::ptrdiff_t length = count / kStretches;
    double carry[kStretches] = {};
    for (std::ptrdiff_t k = 0; k < length; ++k) {
        // Unrolled whole, the carries stay in registers rather than pass through memory.
#pragma GCC unroll 8
        for (std::ptrdiff_t s = 0; s < kStretches; ++s) {
            double& value = at(s * length + k);
            value = carry[s] = std::max(carry[s] * kSpread, value);
        }
    }
    // The last stretch takes what is left over.
    for (std::ptrdiff_t k = kStretches * length; k < count; ++k)
        at(k) = carry[kStretches - 1] = std::max(carry[kStretches - 1] * kSpread, at(k));

    for (std::ptrdiff_t start = length; start < kStretches * length; start += length) {
        const std::ptrdiff_t end = start + length < kStretches * length ? start + length : count;
        double before = at(start - 1);
        for (std::ptrdiff_t k = start; k < end; ++k) {
            const double raised = std::max(before * kSpread, at(k));
            if (raised == at(k)) break;
            at(k) = before = raised;
        }
    }
}

}  // namespace spreading

/// Raises every magnitude to at least a fifth of each neighbour, so that peaks get skirts of 14 dB a bin.
/// For values that are not negative, the sweep down may as well follow the sweep up.
inline void SpreadPeaks(std::span<double> values) {
    const auto count = static_cast<std::ptrdiff_t>(values.size());
    if (count == 0) return;
    spreading::Sweep(values.data(), count, 1);
    spreading::Sweep(values.data() + count - 1, count, -1);
}

/// Smooths each bin over about ten frames, with unity gain at DC.
class BinLowPass {
public:
    explicit BinLowPass(std::size_t count) : state_(count) {}

    /// As if `values` had always been the input.
    void Settle(const double* values) {
        for (std::size_t i = 0; i < state_.size(); ++i) state_[i] = values[i] / (kB0 + kB1);
    }

    /// Process(), and then `follower` moves each of `followers` toward the output, in one pass.
    void ProcessAndFollow(const double* in, double* out, const Follower<double>& follower,
                          double* followers) {
        vec::LowPassAndFollow(state_.size(), in, state_.data(), out, kB0, kB1, kA1,
                              {.rise = follower.riseRetention, .fall = follower.fallRetention}, followers);
    }

    void Process(const double* in, double* out) {
        for (std::size_t i = 0; i < state_.size(); ++i) {
            const double previous = state_[i];
            state_[i] = in[i] - kA1 * previous;
            out[i] = kB0 * state_[i] + kB1 * previous;
        }
    }

private:
    static constexpr double kB0 = 0.06628679254662644;
    static constexpr double kB1 = 0.03621344803260061;
    static constexpr double kA1 = -0.897499759420773;

    Bins state_;
};

}  // namespace dsp::denoise
