#pragma once

/// @file
/// Operations on arrays with one value for each bin, shared by the stages of the noise remover.

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/denoise/detail/kernels/followers.h>
#include <zerizizerid/denoise/detail/kernels/gain_curves.h>
#include <zerizizerid/denoise/detail/kernels/spreading.h>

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
    detail::ExpInSingle(count, db, gains, std::numbers::ln10 / 20);
}

inline void RaiseToPowerInSingle(std::size_t count, const double* bases, double* powers, float exponent) {
    detail::PowerInSingle(count, bases, powers, exponent);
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

/// Raises every magnitude to at least a fifth of each neighbour, so that peaks get skirts of 14 dB a bin.
/// For values that are not negative, the sweep down may as well follow the sweep up.
inline void SpreadPeaks(std::span<double> values) {
    constexpr double kSpread = 0.2;
    detail::RaiseToDecayedPrevious(values.size(), values.data(), kSpread);
    detail::RaiseToDecayedNext(values.size(), values.data(), kSpread);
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
        detail::LowPassAndFollow(state_.size(), in, state_.data(), out, kB0, kB1, kA1,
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
