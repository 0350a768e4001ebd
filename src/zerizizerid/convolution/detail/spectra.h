#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/complex_math.h>
#include <zerizizerid/fft/internal/float_fft.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace dsp::convolution::detail {

using Samples = kivaccelerate::AlignedVector<float>;

/// The bins 0 to N/2 of a real transform of N samples, as N + 2 interleaved floats.
using Spectrum = kivaccelerate::AlignedVector<float>;
using Spectra = std::vector<Spectrum>;

constexpr std::size_t SpectrumFloats(std::size_t fftSize) {
    return fftSize + 2;
}
constexpr std::size_t DivideRoundingUp(std::size_t count, std::size_t unit) {
    return (count + unit - 1) / unit;
}

/// Gives `table` the shape rows × columns of spectra. What it held stays in place; the rest is zero.
void ResizeSpectra(std::vector<Spectra>& table, std::size_t rows, std::size_t columns, std::size_t fftSize);

inline void Clear(Samples& values) {
    std::fill(values.begin(), values.end(), 0.0f);
}

template <typename Row>
void Clear(std::vector<Row>& table) {
    for (Row& row : table) Clear(row);
}

/// The `length` taps from `first` on, or as many of them as the response has.
std::span<const float> Partition(std::span<const float> taps, std::size_t first, std::size_t length);

void CopyZeroPadded(std::span<const float> from, std::span<float> to);

/// product = a × b, over the bins of `a`.
void Multiply(const Spectrum& a, const Spectrum& b, Spectrum& product);

/// sum += a(term) × b(term) for the terms [first, last), several to a pass over `sum`.
template <typename Left, typename Right>
void AccumulateProducts(std::size_t first, std::size_t last, Left a, Right b, Spectrum& sum) {
    using kivaccelerate::AsComplex;
    constexpr std::size_t kTermsPerPass = 4;
    std::array<const kivaccelerate::Complex_Float*, kTermsPerPass> left{}, right{};
    for (; first < last; first += kTermsPerPass) {
        const std::size_t terms = std::min(kTermsPerPass, last - first);
        for (std::size_t t = 0; t < terms; ++t) {
            left[t] = AsComplex(a(first + t).data());
            right[t] = AsComplex(b(first + t).data());
        }
        kivaccelerate::utility::AddProducts(sum.size() / 2, terms, left.data(), right.data(),
                                            AsComplex(sum.data()));
    }
}

/// A real transform long enough to convolve two blocks without wrapping round.
class BlockFft {
public:
    /// Plans the smallest power of two that holds twice `blockFrames`. Allocates.
    void SetBlockFrames(std::size_t blockFrames);

    std::size_t Size() const { return time_.size(); }

    /// Transforms `block` followed by zeros.
    void Forward(std::span<const float> block, Spectrum& spectrum);

    /// Returns Size() samples, valid until the next transform.
    const float* Inverse(const Spectrum& spectrum);

private:
    FloatFFT fft_;
    Samples time_;
};

}  // namespace dsp::convolution::detail
