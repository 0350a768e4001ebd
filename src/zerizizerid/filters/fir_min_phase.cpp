/*
 * Converts taps to minimum phase by way of the cepstrum, and builds filters that mix minimum,
 * linear and maximum phase. A mixed design splits each node's gain into three responses, designs
 * one set of taps from each, converts two of them, reverses one of those and convolves all three.
 * The conversion runs in the object's double-precision scratch and needs a registered DHT size,
 * while the convolution owns its transform and buffers.
 */
#include <zerizizerid/filters/fir.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/copy.h>
#include <kivaccelerate/transcendental.h>
#include <zerizizerid/framework/audio_processor.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace dsp {
namespace {

namespace vec = kivaccelerate::utility;

/// Keeps the logarithm of a spectral zero finite.
constexpr double kMagnitudeFloor = 1e-20;

/// The mixed-phase designs convert on a transform this many times their size, to limit cepstral aliasing.
constexpr unsigned kCepstrumPadding = 4;

// The lower limit of 2 leaves at least one tap in fftSize - 1.
bool IsMixedPhaseSize(unsigned fftSize) {
    return fftSize >= 2 && std::has_single_bit(fftSize);
}

/// The circular convolution of tap sets, as the product of their spectra.
class TapConvolution {
public:
    // The product starts at 1 in every bin, the spectrum of a unit impulse, so the first Include()
    // needs no special case.
    explicit TapConvolution(std::size_t size)
        : fft_(kivaccelerate::FFTOrderFor(size)), product_(size / 2 + 1, 1.0f), scratch_(size + 2) {}

    void Include(std::span<const float> taps) {
        // The fill clears what the previous transform left behind the new taps.
        std::fill(std::ranges::copy(taps, scratch_.begin()).out, scratch_.end(), 0.0f);
        fft_.Forward(scratch_.data(), scratch_.data());
        vec::Mul_InPlace(product_.size(), kivaccelerate::AsComplex(scratch_.data()), product_.data());
    }

    std::span<const float> Result() {
        // The inverse runs in place on a copy, which leaves the product intact. The returned span
        // points into the scratch and holds only until the next Include() or Result().
        std::ranges::copy(product_, kivaccelerate::AsComplex(scratch_.data()));
        fft_.Inverse(scratch_.data(), scratch_.data());
        return {scratch_.data(), fft_.Size()};
    }

private:
    kivaccelerate::transform::RealFFT<float> fft_;
    kivaccelerate::AlignedVector<std::complex<float>> product_;
    kivaccelerate::AlignedVector<float> scratch_;
};

}  // namespace

// The minimum phase is the Hilbert transform of the log magnitude: flipping the sign of the cepstrum's
// negative half turns the one into the other.
template <class Sample>
void FIR::ConvertTaps(std::span<Sample> taps, unsigned dhtSize) {
    const auto index = getDHTStateIndex(dhtSize);
    if (!index || taps.size() > dhtSize) return;
    ComplexTransform& transform = dhtStates_[*index];
    double* const re = real_.data();
    double* const im = imaginary_.data();

    std::fill(std::ranges::copy(taps, re).out, re + dhtSize, 0.0);
    vec::Zero(dhtSize, im);
    transform.Forward(re, im, re, im);
    // The magnitude is saved before the real and imaginary buffers are reused, because the final
    // spectrum is rebuilt from it.
    vec::Magnitude(dhtSize, re, im, magnitude_.data());
    vec::Threshold_LT_InPlace(dhtSize, magnitude_.data(), kMagnitudeFloor);

    vec::Ln(dhtSize, magnitude_.data(), re);
    vec::Zero(dhtSize, phase_.data());
    // The log magnitude is real and even, so its inverse transform, the cepstrum, is real and even
    // too.
    transform.Inverse(re, phase_.data(), re, phase_.data());
    // For a size of 8 this negates entries 4 to 7. Entries 1 to 3 and 5 to 7 then form an odd
    // sequence, whose transform is purely imaginary and lands in phase_. Entries 0 and 4 only
    // affect the real part, which is discarded.
    vec::MulConstant_InPlace(dhtSize - dhtSize / 2, re + dhtSize / 2, -1.0);
    transform.Forward(re, phase_.data(), re, phase_.data());

    vec::PolarToCart(dhtSize, magnitude_.data(), phase_.data(), re, im);
    transform.Inverse(re, im, re, im);
    // Only as many taps as came in are kept; the rest of the period is dropped.
    std::transform(re, re + taps.size(), taps.begin(), [](double tap) { return static_cast<Sample>(tap); });
}

void FIR::ConvertToMinPhase(double* taps, unsigned n, unsigned dhtSize) {
    ConvertTaps(std::span{taps, n}, dhtSize);
}

void FIR::ConvertToMinPhase(float* taps, unsigned n, unsigned dhtSize) {
    ConvertTaps(std::span{taps, n}, dhtSize);
}

void FIR::DesignFIRMinPhase(const float* magnitudes, unsigned fftSize, float beta, float* taps,
                            unsigned dhtSize) {
    // Both checks come before the design so that a refused call leaves the taps untouched. A size
    // of 0 would also wrap around in the tap count below.
    if (!getDHTStateIndex(dhtSize) || fftSize == 0) return;
    DesignFIR(magnitudes, fftSize, beta, taps, nullptr, 0);
    // The same odd count that DesignFIR() uses for a numTaps of 0. For an fftSize of 8 it is 7,
    // and the trailing 0 stays out of the conversion.
    const unsigned designedTaps = (fftSize - 1) | 1;
    ConvertToMinPhase(taps, designedTaps, dhtSize);
}

void FIR::RunDesignFIRMinPhase(const float* magnitudes, unsigned fftSize, float beta, float* taps,
                               unsigned dhtSize) {
    FIR({fftSize}, {dhtSize}).DesignFIRMinPhase(magnitudes, fftSize, beta, taps, dhtSize);
}

void FIR::DesignFIRMixedPhase(const NodeFR* nodes, unsigned count, unsigned fftSize, float sampleRate,
                              float beta, float* taps) {
    if (!IsMixedPhaseSize(fftSize)) return;
    // Scaling the gain scales a node's decibels, so shares that add up to 1 give magnitudes whose
    // product is the full response. A mix of -0.25 gives 0.25 to minimum, 0.75 to linear and 0 to
    // maximum phase.
    const auto magnitudesOfShare = [&](auto shareOfMix) {
        std::vector<NodeFR> shares(nodes, nodes + count);
        for (NodeFR& node : shares) node.gain *= shareOfMix(node.phaseMix);
        std::vector<float> magnitudes(fftSize / 2 + 1);
        BuildFreqResp(shares.data(), count, magnitudes.data(), fftSize, sampleRate, false);
        return magnitudes;
    };
    const auto minimum = magnitudesOfShare([](float mix) { return std::max(-mix, 0.0f); });
    const auto linear = magnitudesOfShare([](float mix) { return 1 - std::abs(mix); });
    const auto maximum = magnitudesOfShare([](float mix) { return std::max(mix, 0.0f); });
    DesignFIRMixedPhase(minimum.data(), linear.data(), maximum.data(), fftSize, beta, taps);
}

void FIR::DesignFIRMixedPhase(const float* minMagnitudes, const float* linMagnitudes,
                              const float* maxMagnitudes, unsigned fftSize, float beta, float* taps) {
    if (!IsMixedPhaseSize(fftSize)) return;
    const unsigned length = fftSize - 1;
    // Three parts of fftSize - 1 taps convolve to more than 2 * fftSize samples, but the overlap
    // misses the kept range. With an fftSize of 8 the result has 19 samples, of which 16 to 18
    // wrap onto 0 to 2, while samples 6 to 12 are kept.
    TapConvolution convolution{2 * std::size_t{fftSize}};
    std::vector<float> part(length);

    DesignFIR(linMagnitudes, fftSize, beta, part.data(), nullptr, length);
    convolution.Include(part);

    DesignFIR(minMagnitudes, fftSize, beta, part.data(), nullptr, length);
    // If this size is unregistered the part stays linear-phase. The centre does not move: for 7
    // taps the delays are then 3 + 3 + 3 instead of 3 + 0 + 6.
    ConvertToMinPhase(part.data(), length, kCepstrumPadding * fftSize);
    convolution.Include(part);

    DesignFIR(maxMagnitudes, fftSize, beta, part.data(), nullptr, length);
    ConvertToMinPhase(part.data(), length, kCepstrumPadding * fftSize);
    // Reversal in time keeps the magnitude and turns minimum phase into maximum phase.
    std::ranges::reverse(part);
    convolution.Include(part);

    // The reversed part delays the whole by length - 1 samples.
    std::ranges::copy(convolution.Result().subspan(length - 1, length), taps);
    taps[length] = 0;
    AudioProcessor::ApplyKaiserWindow(taps, static_cast<int>(length), beta, AudioProcessor::kUnscaled);
}

}  // namespace dsp
