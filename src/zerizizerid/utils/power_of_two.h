#pragma once

#include <bit>
#include <cassert>
#include <concepts>
#include <limits>
#include <type_traits>

namespace dsp {

/// False for 0 and for negative numbers.
template <std::integral Int>
constexpr bool IsPowerOfTwo(Int n) {
    return n > 0 && std::has_single_bit(static_cast<std::make_unsigned_t<Int>>(n));
}

/// The largest k with 2^k <= n; 0 when n is below 1.
template <std::integral Int>
constexpr int FloorLog2(Int n) {
    return n < 1 ? 0 : static_cast<int>(std::bit_width(static_cast<std::make_unsigned_t<Int>>(n))) - 1;
}

/// The smallest k >= 0 with 2^k >= n: the order of a transform that holds n points.
template <std::integral Int>
constexpr int CeilLog2(Int n) {
    return n <= 1 ? 0 : FloorLog2(n - 1) + 1;
}

/// The smallest power of two that is at least n, and at least 1. It must fit in `Int`.
template <std::integral Int>
constexpr Int NextPowerOfTwo(Int n) {
    assert(CeilLog2(n) < std::numeric_limits<Int>::digits);
    return static_cast<Int>(Int{1} << CeilLog2(n));
}

}  // namespace dsp
