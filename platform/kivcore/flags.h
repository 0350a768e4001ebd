#pragma once

#include <concepts>
#include <cstddef>
#include <limits>

namespace kivcore::utility {

/// A set of bits, most often one for each channel. Bit numbers wrap at the width of `T`.
template <std::unsigned_integral T>
class Flags {
public:
    /// No bit set.
    constexpr Flags() = default;

    /// Implicit, so that a literal mask can be passed where flags are expected.
    constexpr Flags(T bits) : bits_(bits) {}

    static constexpr Flags All() { return std::numeric_limits<T>::max(); }
    static constexpr Flags Bit(std::size_t bit) { return static_cast<T>(T{1} << (bit % kWidth)); }

    /// Bits 0 to `count` - 1; all of them when `count` reaches the width.
    static constexpr Flags FirstBits(std::size_t count) {
        return count < kWidth ? Flags(static_cast<T>(Bit(count).bits_ - 1)) : All();
    }

    constexpr T GetBits() const { return bits_; }
    constexpr bool Test(std::size_t bit) const { return Contains(Bit(bit)); }

    /// Whether every bit of `other` is set here.
    constexpr bool Contains(Flags other) const { return (*this & other) == other; }

    constexpr void Set(std::size_t bit, bool on = true) { *this = on ? *this | Bit(bit) : *this & ~Bit(bit); }
    constexpr void Clear(std::size_t bit) { Set(bit, false); }

    constexpr Flags& operator|=(Flags other) { return *this = *this | other; }
    constexpr Flags& operator&=(Flags other) { return *this = *this & other; }

    friend constexpr Flags operator~(Flags a) { return static_cast<T>(~a.bits_); }
    friend constexpr Flags operator|(Flags a, Flags b) { return static_cast<T>(a.bits_ | b.bits_); }
    friend constexpr Flags operator&(Flags a, Flags b) { return static_cast<T>(a.bits_ & b.bits_); }
    friend constexpr bool operator==(Flags a, Flags b) = default;

private:
    static constexpr std::size_t kWidth = std::numeric_limits<T>::digits;

    T bits_ = 0;
};

/// Bit c stands for channel c. In a silence mask a set bit means that the channel is known silent.
using ChannelFlags = Flags<unsigned long long>;

}  // namespace kivcore::utility
