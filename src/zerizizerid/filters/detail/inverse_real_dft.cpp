#include <zerizizerid/filters/detail/inverse_real_dft.h>

#include <kivaccelerate/fft.h>

#include <cassert>
#include <cstdint>
#include <numbers>

namespace dsp::detail {
namespace {

using Complex = std::complex<double>;

/// e^(j pi n^2 / size) for n below `size`. Whole turns leave n^2 as integers, so long chirps stay exact.
std::vector<Complex> Chirp(std::uint64_t size) {
    std::vector<Complex> chirp(size);
    for (std::uint64_t n = 0; n < size; ++n)
        chirp[n] = std::polar(
            1.0, std::numbers::pi * static_cast<double>(n * n % (2 * size)) / static_cast<double>(size));
    return chirp;
}

}  // namespace

// Since 2kn = k^2 + n^2 - (n - k)^2, the DFT is a convolution with a chirp, which any longer FFT can do.
std::vector<float> InverseRealDft(std::span<const std::complex<float>> bins, std::size_t size) {
    assert(size >= 1 && bins.size() == size / 2 + 1);
    kivaccelerate::transform::ComplexFFT<double> fft(kivaccelerate::FFTOrderFor(size + bins.size()));
    const std::vector<Complex> chirp = Chirp(size);

    kivaccelerate::AlignedVector<Complex> signal(fft.Size());
    for (std::size_t k = 0; k < bins.size(); ++k) {
        const bool hasMirror = k != 0 && 2 * k != size;
        signal[k] = chirp[k] * (hasMirror ? 2.0 * Complex{bins[k]} : Complex{bins[k].real()});
    }
    kivaccelerate::AlignedVector<Complex> kernel(fft.Size());
    for (std::size_t lag = 0; lag < size; ++lag) kernel[lag] = std::conj(chirp[lag]);
    for (std::size_t lead = 1; lead < bins.size(); ++lead) kernel[fft.Size() - lead] = kernel[lead];

    fft.Forward(signal.data(), signal.data());
    fft.Forward(kernel.data(), kernel.data());
    for (std::size_t i = 0; i < signal.size(); ++i) signal[i] *= kernel[i];
    fft.Inverse(signal.data(), signal.data());

    std::vector<float> samples(size);
    for (std::size_t n = 0; n < size; ++n)
        samples[n] = static_cast<float>((signal[n] * chirp[n]).real() / static_cast<double>(size));
    return samples;
}

}  // namespace dsp::detail
