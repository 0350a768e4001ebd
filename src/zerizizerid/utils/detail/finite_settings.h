#pragma once

/// @file
/// How a setter takes a host's value. A NaN or an infinity is refused: the setting keeps the value it had,
/// and its getter goes on giving that. A finite value that the processor cannot run is taken as the nearest
/// one that it can.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <limits>
#include <type_traits>

namespace dsp::detail {

/// The most gain that a level setting is taken up to: the loudest sample that a processor admits, 2^20,
/// stays a finite float through it, with room for the stages after it.
inline constexpr float kHighestGainDb = 240;
/// kHighestGainDb as a factor of amplitude.
inline constexpr double kHighestGain = 1e12;

/// Stores `value` unless it is NaN or infinite. Returns whether it did.
template <std::floating_point T>
bool TakeFinite(T& setting, std::type_identity_t<T> value) {
    if (!std::isfinite(value)) return false;
    setting = value;
    return true;
}

/// Stores the value within [`lowest`, `highest`] that is nearest to `value`, unless `value` is NaN or
/// infinite. Returns whether it stored one.
template <std::floating_point T>
bool TakeWithin(T& setting, std::type_identity_t<T> value, std::type_identity_t<T> lowest,
                std::type_identity_t<T> highest) {
    return std::isfinite(value) && TakeFinite(setting, std::clamp(value, lowest, highest));
}

/// TakeWithin() with no lower end.
template <std::floating_point T>
bool TakeAtMost(T& setting, std::type_identity_t<T> value, std::type_identity_t<T> highest) {
    return TakeWithin(setting, value, std::numeric_limits<T>::lowest(), highest);
}

}  // namespace dsp::detail
