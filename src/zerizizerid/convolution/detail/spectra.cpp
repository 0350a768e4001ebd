/*
 * Provides the spectrum arithmetic and zero-padded transforms for convolution. A BlockFft owns one
 * time buffer, whose length is the transform size and which each transform overwrites.
 */
#include <zerizizerid/convolution/detail/spectra.h>

#include <bit>
#include <cassert>

namespace dsp::convolution::detail {

using kivaccelerate::AsComplex;

void ResizeSpectra(std::vector<Spectra>& table, std::size_t rows, std::size_t columns, std::size_t fftSize) {
    table.resize(rows);
    for (Spectra& row : table) {
        row.resize(columns);
        for (Spectrum& spectrum : row) spectrum.resize(SpectrumFloats(fftSize));
    }
}

std::span<const float> Partition(std::span<const float> taps, std::size_t first, std::size_t length) {
    // The start is clamped because subspan() past the end is undefined. Of 1000 taps, 256 from 768
    // on gives 232, and from 1024 on none.
    const auto rest = taps.subspan(std::min(first, taps.size()));
    return rest.first(std::min(length, rest.size()));
}

void CopyZeroPadded(std::span<const float> from, std::span<float> to) {
    assert(from.size() <= to.size());
    std::fill(std::copy(from.begin(), from.end(), to.begin()), to.end(), 0.0f);
}

void Multiply(const Spectrum& a, const Spectrum& b, Spectrum& product) {
    assert(b.size() >= a.size() && product.size() >= a.size());
    kivaccelerate::utility::Mul(a.size() / 2, AsComplex(a.data()), AsComplex(b.data()),
                                AsComplex(product.data()));
}

void BlockFft::SetBlockFrames(std::size_t blockFrames) {
    // 480 frames round up to 512 and give 1024 samples. Resizing comes first because Size() is the
    // length of time_.
    time_.resize(2 * std::bit_ceil(blockFrames));
    fft_.SetSize(static_cast<int>(Size()));
}

void BlockFft::Forward(std::span<const float> block, Spectrum& spectrum) {
    CopyZeroPadded(block, time_);
    fft_.Forward(time_.data(), spectrum.data());
}

const float* BlockFft::Inverse(const Spectrum& spectrum) {
    fft_.Inverse(spectrum.data(), time_.data());
    return time_.data();
}

}  // namespace dsp::convolution::detail
