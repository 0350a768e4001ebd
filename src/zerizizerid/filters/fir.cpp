/*
 * Turns a frequency response into windowed FIR taps, and sets up the transforms and scratch that
 * the class's other operations share. The constructor prepares one transform per usable size, and
 * the lookups by size then yield an index or nothing. A design fills the lower half of a spectrum,
 * inverts it to one period of an impulse response, and rotates and windows that period into taps.
 * At a registered size this overwrites the shared time and spectrum buffers, so their contents do
 * not outlast the call.
 */
#include <zerizizerid/filters/fir.h>

#include <kivaccelerate/complex_math.h>
#include <zerizizerid/filters/detail/inverse_real_dft.h>
#include <zerizizerid/framework/audio_processor.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace dsp {
namespace {

/// One transform for each power of two among `sizes`, in ascending order.
template <class Transform>
std::vector<Transform> PrepareTransforms(std::vector<unsigned> sizes) {
    // Ascending order puts the largest transform at the back, where the constructor reads the
    // scratch length.
    std::ranges::sort(sizes);
    std::vector<Transform> transforms;
    for (const unsigned size : sizes) {
        // Zero has no bit set, so it is dropped along with the sizes that are not powers of two.
        if (std::has_single_bit(size)) transforms.emplace_back(kivaccelerate::FFTOrderFor(size));
    }
    return transforms;
}

template <class Transform>
kivcore::checked_value<unsigned> IndexOfSize(const std::vector<Transform>& transforms, unsigned size) {
    const auto found = std::ranges::find(transforms, std::size_t{size}, &Transform::Size);
    if (found == transforms.end()) return {};
    return static_cast<unsigned>(found - transforms.begin());
}

// Without phases the bins are real, which makes the impulse response symmetric about sample 0 and
// so linear-phase once centred.
void FillBins(const float* magnitudes, const float* phases, std::span<std::complex<float>> bins) {
    if (phases)
        kivaccelerate::utility::PolarToCart(bins.size(), magnitudes, phases, bins.data());
    else
        std::copy_n(magnitudes, bins.size(), bins.begin());
}

/// Rotates one period of an impulse response so that its sample 0 is the centre tap, and windows the taps.
void CentreAndWindow(std::span<const float> period, float beta, float* taps, unsigned numTaps) {
    const std::int64_t size = std::ssize(period);
    // An even size of 8 gives 7 | 1 = 7 taps, an odd size of 7 gives 6 | 1 = 7.
    const std::int64_t length = numTaps != 0 ? numTaps : (size - 1) | 1;
    for (std::int64_t tap = 0; tap < length; ++tap) {
        const std::int64_t lag = tap - length / 2;
        // Negative lags sit at the end of the period: with 7 taps from a period of 8, tap 0 has
        // lag -3 and reads period[5], and tap 3 reads period[0].
        taps[tap] = std::abs(lag) <= size / 2 ? period[lag < 0 ? lag + size : lag] : 0;
    }
    if (numTaps == 0 && length < size) taps[length] = 0;
    AudioProcessor::ApplyKaiserWindow(taps, static_cast<int>(length), beta, AudioProcessor::kUnscaled);
}

}  // namespace

FIR::FIR(const kivcore::utility::SmallBlockAllocator::vector<unsigned>& fftSizes,
         const kivcore::utility::SmallBlockAllocator::vector<unsigned>& dhtSizes)
    : fftStates_(PrepareTransforms<RealTransform>(fftSizes)),
      dhtStates_(PrepareTransforms<ComplexTransform>(dhtSizes)) {
    if (!fftStates_.empty()) {
        // A real transform of N samples has N / 2 + 1 complex bins, which take N + 2 floats.
        for (auto* scratch : {&time_, &spectrum_, &rampSpectrum_})
            scratch->resize(fftStates_.back().Size() + 2);
    }
    if (!dhtStates_.empty()) {
        for (auto* scratch : {&real_, &imaginary_, &magnitude_, &phase_})
            scratch->resize(dhtStates_.back().Size());
    }
}

FIR::~FIR() = default;

kivcore::checked_value<unsigned> FIR::getFFTStateIndex(unsigned size) const {
    return IndexOfSize(fftStates_, size);
}

kivcore::checked_value<unsigned> FIR::getDHTStateIndex(unsigned size) const {
    return IndexOfSize(dhtStates_, size);
}

void FIR::DesignFIR(const float* magnitudes, unsigned fftSize, float beta, float* taps, const float* phases,
                    unsigned numTaps) {
    const std::size_t binCount = fftSize / 2 + 1;
    if (const auto index = getFFTStateIndex(fftSize)) {
        FillBins(magnitudes, phases, {kivaccelerate::AsComplex(spectrum_.data()), binCount});
        fftStates_[*index].Inverse(spectrum_.data(), time_.data());
        CentreAndWindow({time_.data(), fftSize}, beta, taps, numTaps);
    } else if (std::has_single_bit(fftSize)) {
        // The temporary object registers this power of two, so its own DesignFIR() takes the first
        // branch and the recursion ends there.
        RunDesignFIR(magnitudes, fftSize, beta, taps, phases, numTaps);
    } else if (fftSize != 0) {
        // Other sizes go through the general inverse DFT and allocate. A size of 0 reaches no
        // branch and writes nothing.
        std::vector<std::complex<float>> bins(binCount);
        FillBins(magnitudes, phases, bins);
        CentreAndWindow(detail::InverseRealDft(bins, fftSize), beta, taps, numTaps);
    }
}

void FIR::RunDesignFIR(const float* magnitudes, unsigned fftSize, float beta, float* taps,
                       const float* phases, unsigned numTaps) {
    FIR({fftSize}, {}).DesignFIR(magnitudes, fftSize, beta, taps, phases, numTaps);
}

}  // namespace dsp
