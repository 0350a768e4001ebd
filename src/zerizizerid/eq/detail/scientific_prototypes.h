#pragma once

#include <array>
#include <cmath>
#include <numbers>

/// @file
/// Analog low-pass prototypes with their passband edge at 1 rad/s. Sections count from 1, sharpest first, and
/// an odd order ends with its real pole. Arguments that give no filter give an empty prototype.

namespace dsp::scientificfilter {

inline constexpr int kMaxBesselOrder = 6;

/// Two polynomials in ascending powers of s.
template <class T>
struct Prototype {
    static constexpr int kLength = kMaxBesselOrder + 2;
    std::array<T, kLength> numerator{};
    std::array<T, kLength> denominator{};
};

constexpr int SectionCount(int order) {
    return (order + 1) / 2;
}

constexpr bool HasSection(int order, int section) {
    return section >= 1 && section <= SectionCount(order);
}

constexpr bool IsRealPole(int order, int section) {
    return 2 * section == order + 1;
}

/// A pole on the Chebyshev ellipse whose half-axes add up to `axisSum`.
template <class T>
struct EllipsePole {
    EllipsePole(int order, int section, T axisSum)
        : angle(static_cast<T>(2 * section - 1) * std::numbers::pi_v<T> / static_cast<T>(2 * order)),
          real((1 / axisSum - axisSum) / 2 * std::sin(angle)),
          imag((axisSum + 1 / axisSum) / 2 * std::cos(angle)),
          norm(real * real + imag * imag) {}

    T angle, real, imag, norm;
};

template <class T>
Prototype<T> ButterworthSection(int order, int section) {
    if (!HasSection(order, section)) return {};
    if (IsRealPole(order, section)) return {{1}, {1, 1}};
    const T angle =
        static_cast<T>(2 * section + order - 1) * std::numbers::pi_v<T> / static_cast<T>(2 * order);
    return {{1}, {1, -2 * std::cos(angle), 1}};
}

/// The passband swings between 1 and 1 / sqrt(1 + epsilon^2).
template <class T>
Prototype<T> ChebyshevSection(int order, int section, T epsilon) {
    if (!HasSection(order, section) || !(epsilon > 0)) return {};
    const T ripple = std::sqrt(1 + epsilon * epsilon);
    const EllipsePole<T> pole(order, section, std::pow((1 + ripple) / epsilon, 1 / static_cast<T>(order)));
    if (IsRealPole(order, section)) return {{-pole.real}, {-pole.real, 1}};
    const bool startsInTrough = order % 2 == 0 && section == 1;
    return {{startsInTrough ? pole.norm / ripple : pole.norm}, {pole.norm, -2 * pole.real, 1}};
}

/// The stopband starts at `selectivity` rad/s and lies a factor of `attenuation` down. A factor of 1 would
/// put the poles on the imaginary axis.
template <class T>
Prototype<T> InverseChebyshevSection(int order, int section, T selectivity, T attenuation) {
    if (!HasSection(order, section) || !(selectivity > 1) || !(attenuation > 1)) return {};
    const T spread = attenuation + std::sqrt(attenuation * attenuation - 1);
    const EllipsePole<T> pole(order, section, std::pow(spread, 1 / static_cast<T>(order)));
    const T real = selectivity * pole.real / pole.norm;
    const T imag = -selectivity * pole.imag / pole.norm;
    if (IsRealPole(order, section)) return {{-real}, {-real, 1}};
    const T poleSquared = real * real + imag * imag;
    const T zero = selectivity / std::cos(pole.angle);
    const T zeroSquared = zero * zero;
    return {{poleSquared * zeroSquared, 0, poleSquared},
            {poleSquared * zeroSquared, -2 * real * zeroSquared, zeroSquared}};
}

/// The whole Bessel polynomial, in `scale` times s.
template <class T>
Prototype<T> BesselPrototype(int order, T scale) {
    if (order < 1 || order > kMaxBesselOrder || !(scale > 0)) return {};
    const auto factorial = [](int n) {
        int product = 1;
        for (; n > 1; --n) product *= n;
        return product;
    };
    Prototype<T> prototype;
    for (int k = 0; k <= order; ++k) {
        const int weight = factorial(2 * order - k) / ((factorial(k) * factorial(order - k)) << (order - k));
        prototype.denominator[k] = std::pow(scale, static_cast<T>(k)) * static_cast<T>(weight);
    }
    prototype.numerator[0] = prototype.denominator[0];
    return prototype;
}

}  // namespace dsp::scientificfilter
