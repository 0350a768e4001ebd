/*
 * Transforms each frame twice, once under a Gaussian window and once under that window times the
 * time from its centre, and reads the exact frequency of a bin from the ratio of the two results.
 * Init() sizes the buffers and builds both windows, Analyze() fills both spectra, and Refine() and
 * Support() then only read them. Their answers therefore belong to the frame analysed last.
 */
#include <zerizizerid/stretch/dezido/detail/pitch/harmonic_refiner.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>

#include <array>
#include <cassert>
#include <numbers>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

/// The window falls to 1 / e at this fraction of its length from the centre.
constexpr float kWindowWidth = 0.18f;

/// The higher a harmonic, the more likely a rough period is to miss it.
constexpr std::array kHarmonicWeights{1.0f, 0.5f, 0.2f, 0.07f, 0.02f};

// Refine() falls back on the plain bin when the correction is this large or larger, as the ratio
// of two weak bins can be far off.
constexpr float kLargestCorrectionBins = 7;
constexpr float kTinyPower = 1e-15f;

float PowerOf(kivaccelerate::Complex_Float bin) {
    return bin.real() * bin.real() + bin.imag() * bin.imag();
}

/// The RMS distance from the centre of a symmetric window, given its second half.
float RmsHalfWidth(std::span<const float> half) {
    double moment = 0;
    double area = 0;
    for (std::size_t i = 0; i < half.size(); ++i) {
        // An even length puts the centre between two samples, so the times are 0.5, 1.5 and so on,
        // as in BuildWindows().
        const double time = static_cast<double>(i) + 0.5;
        moment += time * time * half[i];
        area += half[i];
    }
    return static_cast<float>(std::sqrt(moment / area));
}

}  // namespace

void HarmonicRefiner::Init(float sampleRate, int size) {
    assert(size >= 4);
    sampleRate_ = sampleRate;
    fft_.SetSize(size);
    BuildWindows(size);
    windowed_.resize(size);
    spectrum_.assign(size / 2 + 1, {});
    slopeSpectrum_.assign(size / 2 + 1, {});
}

void HarmonicRefiner::BuildWindows(int size) {
    const auto length = static_cast<float>(size);
    const auto timeOf = [size](int i) { return static_cast<float>(i - size / 2) + 0.5f; };
    const float width = kWindowWidth * length;

    window_.resize(size);
    for (int i = 0; i < size; ++i) window_[i] = std::exp(-(timeOf(i) * timeOf(i)) / (width * width));
    const auto energy = static_cast<float>(vec::SumOfSquares(size, window_.data()));
    // Scales the sum of squares to the length, and thus the mean square to 1. The slope window
    // below is derived from the scaled one, so the factor cancels in their ratio.
    vec::MulConstant_InPlace(size, window_.data(), std::sqrt(length / energy));

    const float sigma = RmsHalfWidth(std::span{window_}.subspan(size / 2));
    slopeWindow_.resize(size);
    for (int i = 0; i < size; ++i) slopeWindow_[i] = timeOf(i) / sigma * window_[i];
    // Turns the ratio of the two spectra into bins. At a size of 1024, sigma is about 130 samples
    // and this is about 1.25.
    binsPerSlope_ = static_cast<float>(size / (2 * std::numbers::pi * sigma));
}

void HarmonicRefiner::Analyze(std::span<const float> frame) {
    Transform(frame, window_, spectrum_);
    Transform(frame, slopeWindow_, slopeSpectrum_);
}

void HarmonicRefiner::Transform(std::span<const float> frame, const Floats& window, Bins& bins) {
    assert(frame.size() == window.size());
    // Both transforms share this scratch buffer, so they have to run one after the other.
    vec::Mul(frame.size(), frame.data(), window.data(), windowed_.data());
    fft_.Forward(windowed_.data(), reinterpret_cast<float*>(bins.data()));
}

float HarmonicRefiner::Refine(float period) const {
    // Harmonic number h lies in the bin h * size / period.
    const auto scaledSize = [this](std::size_t index) { return static_cast<float>((index + 1) * GetSize()); };
    std::array<float, kHarmonicWeights.size()> powers;
    for (std::size_t i = 0; i < powers.size(); ++i)
        powers[i] = PowerOf(spectrum_[NearestBin(scaledSize(i) / period)]) * kHarmonicWeights[i];

    // With a size of 1024 and a period of 100 the harmonics lie at 10.24, 20.48 and so on. If the
    // second wins and its corrected bin is 20.6, the period becomes 2048 / 20.6, about 99.4.
    const std::size_t best = vec::MaxIndex(powers.size(), powers.data());
    const unsigned bin = NearestBin(scaledSize(best) / period);
    const auto centre = static_cast<float>(bin);
    const float corrected = InstantaneousBin(bin);
    return scaledSize(best) / (std::abs(corrected - centre) < kLargestCorrectionBins ? corrected : centre);
}

float HarmonicRefiner::Support(float hz) const {
    float sum = 0;
    for (std::size_t harmonic = 1; harmonic <= kHarmonicWeights.size(); ++harmonic) {
        const float bin = static_cast<float>(harmonic) * hz * static_cast<float>(GetSize()) / sampleRate_;
        // Unlike in Refine(), the harmonics count equally here. Multiples beyond the spectrum all
        // read its last permitted bin.
        sum += std::sqrt(PowerOf(spectrum_[NearestBin(bin)]));
    }
    return sum;
}

unsigned HarmonicRefiner::NearestBin(float bin) const {
    // Leaves out the first and the last bin. It also keeps the centre in Refine() at 1 or more, so
    // that it can be divided by.
    return ClampIndex(static_cast<unsigned>(RoundToInt32(bin)), 1, GetSize() / 2 - 1);
}

float HarmonicRefiner::InstantaneousBin(unsigned bin) const {
    const auto plain = spectrum_[bin];
    const auto sloped = slopeSpectrum_[bin];
    // This is minus the imaginary part of the sloped bin divided by the plain one. The tiny power
    // makes it 0 for an empty bin, which then stays where it is.
    const float slope =
        (sloped.real() * plain.imag() - plain.real() * sloped.imag()) / (PowerOf(plain) + kTinyPower);
    return ClampFloat(static_cast<float>(bin) - slope * binsPerSlope_, 1, static_cast<float>(GetSize() / 2));
}

}  // namespace dsp::stretch::dezido
