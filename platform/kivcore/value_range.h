#pragma once

namespace kivcore {

/// The closed interval from `min` to `max`.
template <class T>
struct value_range {
    T min{};
    T max{};

    /// False for NaN.
    constexpr bool Contains(T value) const { return value >= min && value <= max; }

    constexpr T Midpoint() const { return (min + max) / 2; }

    /// The nearest value inside the range; NaN gives `min`.
    constexpr T Clamp(T value) const {
        if (value > max) return max;
        return value >= min ? value : min;
    }

    friend constexpr bool operator==(const value_range&, const value_range&) = default;
};

}  // namespace kivcore
