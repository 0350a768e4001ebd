#pragma once

/// @file
/// Levels in decibels and the linear gains they stand for. Each conversion works in the precision of
/// its argument.

#include <cmath>
#include <concepts>
#include <type_traits>

namespace dsp {

/// The floats nearest ln(10) / 20 and its reciprocal.
inline constexpr float kNepersPerDb = 0.115129255f;
inline constexpr float kDbPerNeper = 8.685889f;

/// 10^(db / 20) as exp(db * kNepersPerDb), the form that the effects share.
inline float DbToGain(float db) {
    return std::exp(db * kNepersPerDb);
}

/// 10^(db / 20). Also the way to a correctly rounded float gain.
inline double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

/// 20 log10(gain): minus infinity for 0, NaN for a negative gain.
template <std::floating_point T>
T GainToDb(T gain) {
    return 20 * std::log10(gain);
}

/// 20 log10(gain), but never below `floorDb`, which 0, a negative gain and NaN give too.
template <std::floating_point T>
T GainToDb(T gain, std::type_identity_t<T> floorDb) {
    const T db = gain > 0 ? GainToDb(gain) : floorDb;
    return db > floorDb ? db : floorDb;
}

/// 10 log10(power): minus infinity for 0, NaN for a negative power.
template <std::floating_point T>
T PowerToDb(T power) {
    return 10 * std::log10(power);
}

}  // namespace dsp
