#pragma once

/// @file
/// Compares transforms in any precision and layout with the DFT twins.

#include <support/signals.h>
#include <support/twins.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace dsp::test {

using ComplexValues = std::vector<Complex>;

/// The relative RMS error allowed to a transform in that precision.
template <class T>
inline constexpr double kDftTolerance = std::is_same_v<T, float> ? 1e-6 : 1e-14;

/// Complex values as an array of real parts and one of imaginary parts.
template <class T>
struct SplitArrays {
    explicit SplitArrays(std::size_t size) : re(size), im(size) {}
    explicit SplitArrays(const ComplexValues& values) {
        for (const Complex value : values) {
            re.push_back(static_cast<T>(value.real()));
            im.push_back(static_cast<T>(value.imag()));
        }
    }

    ComplexValues Values() const {
        ComplexValues values;
        for (std::size_t i = 0; i < re.size(); ++i) values.emplace_back(re[i], im[i]);
        return values;
    }

    bool operator==(const SplitArrays&) const = default;

    std::vector<T> re, im;
};

/// Noise that float holds exactly, so that one reference serves both precisions.
inline ComplexValues ComplexNoise(std::size_t size) {
    SplitArrays<float> noise(size);
    noise.re = Noise(size, 1, 1);
    noise.im = Noise(size, 1, 2);
    return noise.Values();
}

inline ComplexValues RealNoise(std::size_t size, std::uint64_t seed = 1) {
    const Samples noise = Noise(size, 1, seed);
    return {noise.begin(), noise.end()};
}

template <class T>
ComplexValues FromReals(const T* reals, std::size_t count) {
    return {reals, reals + count};
}

/// Reads `count` (real, imaginary) pairs.
template <class T>
ComplexValues FromPairs(const T* pairs, std::size_t count) {
    ComplexValues values;
    for (std::size_t i = 0; i < count; ++i) values.emplace_back(pairs[2 * i], pairs[2 * i + 1]);
    return values;
}

/// Bins 0 .. N/2, which are all that a real transform gives.
inline ComplexValues LowerHalf(ComplexValues bins) {
    bins.resize(bins.size() / 2 + 1);
    return bins;
}

/// The RMS of `actual - gain * ideal` over that of `gain * ideal`; infinite if the sizes differ.
inline double DftError(const ComplexValues& ideal, const ComplexValues& actual, std::size_t gain = 1) {
    if (ideal.size() != actual.size()) return std::numeric_limits<double>::infinity();
    double error = 0, energy = 0;
    for (std::size_t i = 0; i < ideal.size(); ++i) {
        const Complex wanted = static_cast<double>(gain) * ideal[i];
        error += std::norm(actual[i] - wanted);
        energy += std::norm(wanted);
    }
    return std::sqrt(error / energy);
}

}  // namespace dsp::test
