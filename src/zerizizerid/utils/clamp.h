#pragma once

#include <algorithm>
#include <type_traits>

namespace dsp::utility {

/// max(lo, min(hi, x)). Unlike std::clamp it is defined for every argument: crossed limits give `lo`,
/// and NaN counts as above `hi`.
template <class T>
[[nodiscard]] constexpr T Clamped(T x, std::type_identity_t<T> lo, std::type_identity_t<T> hi) {
    return std::max(lo, std::min(hi, x));
}

/// Replaces `x` by Clamped(x, lo, hi).
constexpr void Clamp(float& x, float lo, float hi) {
    x = Clamped(x, lo, hi);
}

}  // namespace dsp::utility
