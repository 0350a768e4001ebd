#include <zerizizerid/stretch/dezido/detail/transient/reassigned_spectrogram.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/power_of_two.h>

#include <cassert>
#include <cmath>
#include <numbers>

namespace dsp::utility {
namespace {

namespace vec = kivaccelerate::utility;

constexpr int kRingWindows = 4;

// Energies, in the scale of the unscaled transform.
constexpr float kSilentEnergy = 1e-30f;
constexpr float kMinMovedEnergy = 1e-16f;
constexpr float kEnergyBias = 1e-15f;

/// The largest frequency correction that is trusted, in cycles over the window's spread.
constexpr float kTrustedCycles = 1.1f;

/// A correction is trusted in full up to a distance of 1, and less and less from there to this.
constexpr float kMaxDistance = 1.1f;

/// The window's squares sum to its length.
std::vector<double> GaussianWindow(unsigned length, float width) {
    const float reach = static_cast<float>(length) * width;
    std::vector<double> window(length);
    for (unsigned i = 0; i < length; ++i) {
        const double time = i + 0.5 - length * 0.5;
        window[i] = std::exp(-time * time / (reach * reach));
    }
    const double squares = vec::DotProduct(length, window.data(), window.data());
    vec::MulConstant_InPlace(length, window.data(), std::sqrt(length / squares));
    return window;
}

/// The standard deviation of a symmetric window, in samples.
double TimeSpread(std::span<const double> window) {
    const std::size_t half = window.size() / 2;
    double moment = 0;
    double area = 0;
    for (std::size_t i = 0; i < half; ++i) {
        const double time = static_cast<double>(i) + 0.5;
        moment += window[half + i] * time * time;
        area += window[half + i];
    }
    return std::sqrt(moment / area);
}

float FourthPower(float x) {
    const float square = x * x;
    return square * square;
}

/// Mirrors a position at 0 Hz and at the Nyquist frequency. In a very short transform the image can lie
/// beyond the other end, and then stops there.
float FoldIntoSpectrum(float bin, float lastBin) {
    constexpr float kAboveZero = 1e-12f;
    if (bin > lastBin) return Clamped(2 * lastBin - bin, 0.0f, lastBin);
    if (bin <= 0) return Clamped(kAboveZero - bin, 0.0f, lastBin);
    return bin;
}

}  // namespace

void ReassignedSpectrogram::Init(int numChannels, unsigned windowLength, unsigned fftSize, unsigned hopSize,
                                 unsigned halfSpan) {
    assert(numChannels >= 0 && fftSize >= 2 && IsPowerOfTwo(fftSize));
    assert(windowLength <= fftSize && hopSize <= kRingWindows * windowLength);
    windowLength_ = windowLength;
    fftSize_ = fftSize;
    hopSize_ = hopSize;
    halfSpan_ = halfSpan;
    BuildWindows();

    const unsigned numBins = fftSize / 2 + 1;
    fft_.SetSize(static_cast<int>(fftSize));
    windowed_.assign(fftSize, 0.0f);
    for (Samples* spectrum : {&spectrum_, &derivSpectrum_}) spectrum->resize(2 * numBins);
    for (Samples* perBin : {&energy_, &hopShift_, &binShift_}) perBin->resize(numBins);

    inputRing_.SetMode(numChannels, 0, kRingWindows * static_cast<int>(windowLength));
    frames_.SetMode(numChannels, 0, static_cast<int>(windowLength));
    grids_.resize(numChannels);
    for (ReassignmentGrid& grid : grids_) grid.Init(static_cast<int>(numBins), static_cast<int>(halfSpan));
}

void ReassignedSpectrogram::SetWindowWidth(float width) {
    width_ = width;
    BuildWindows();
}

void ReassignedSpectrogram::BuildWindows() {
    if (windowLength_ == 0) return;
    const std::vector<double> window = GaussianWindow(windowLength_, width_);
    window_.assign(window.begin(), window.end());
    BuildDerivedWindows(window);
}

void ReassignedSpectrogram::BuildDerivedWindows(std::span<const double> window) {
    const double spread = TimeSpread(window);
    const double twoPiVariance = 2 * std::numbers::pi * spread * spread;

    // A Gaussian's derivative is the Gaussian times a ramp, so one more transform gives both corrections.
    // It is scaled to give that of the frequency in bins.
    derivWindow_.resize(windowLength_);
    const unsigned half = windowLength_ / 2;
    for (unsigned i = 0; i < windowLength_; ++i) {
        const double time = i + 0.5 - half;
        derivWindow_[i] = static_cast<float>(time * fftSize_ / twoPiVariance * window[i]);
    }

    const auto size = static_cast<float>(fftSize_);
    const auto hop = static_cast<float>(hopSize_);
    scales_ = {.hopsPerUnit = static_cast<float>(twoPiVariance / (size * hop)),
               .perBin = 1 / static_cast<float>(size * kTrustedCycles / spread),
               .perHop = 1 / (static_cast<float>(windowLength_) * 0.5f / hop)};
}

void ReassignedSpectrogram::Reset() {
    inputRing_.Reset();
    for (ReassignmentGrid& grid : grids_) grid.Reset();
}

void ReassignedSpectrogram::Process(const float* const* input, float** output, int inputOffset,
                                    unsigned outputOffset) {
    const kivaccelerate::DenormalGuard guard;
    inputRing_.AppendCircular(input, hopSize_, inputOffset);
    inputRing_.ExtractCircular(frames_, windowLength_, -static_cast<int>(windowLength_), 0,
                               DataTail::kAllChannels);

    for (std::size_t c = 0; c < grids_.size(); ++c) {
        Transform(frames_.GetPointer()[c], window_, spectrum_);
        Transform(frames_.GetPointer()[c], derivWindow_, derivSpectrum_);
        EstimateCorrections();
        Reassign(grids_[c]);
        grids_[c].EmitAndAdvance(output[c] + outputOffset);
    }
}

void ReassignedSpectrogram::Transform(const float* frame, const Samples& window, Samples& spectrum) {
    vec::Mul(windowLength_, frame, window.data(), windowed_.data());
    fft_.Forward(windowed_.data(), spectrum.data());
}

// Free of branches, so that the compiler can vectorise it.
void ReassignedSpectrogram::EstimateCorrections() {
    const float hopsPerUnit = scales_.hopsPerUnit;
    for (std::size_t bin = 0; bin < energy_.size(); ++bin) {
        const float re = spectrum_[2 * bin];
        const float im = spectrum_[2 * bin + 1];
        const float derivRe = derivSpectrum_[2 * bin];
        const float derivIm = derivSpectrum_[2 * bin + 1];
        const auto energy = static_cast<float>(double{re} * re + double{im} * im);
        const float inverse = 1 / (energy + kEnergyBias);
        energy_[bin] = energy;
        hopShift_[bin] = (derivRe * re + derivIm * im) * inverse * hopsPerUnit;
        binShift_[bin] = (re * derivIm - derivRe * im) * inverse;
    }
}

void ReassignedSpectrogram::Reassign(ReassignmentGrid& grid) const {
    const Scales scales = scales_;
    const auto span = static_cast<float>(halfSpan_);
    const auto numBins = static_cast<int>(energy_.size());
    const std::span ownColumn = grid.Column(0);

    for (int bin = 0; bin < numBins; ++bin) {
        const float energy = energy_[bin];
        const float hops = hopShift_[bin];
        const float distance =
            FourthPower(binShift_[bin] * scales.perBin) + FourthPower(hops * scales.perHop);

        // NaN fails every one of these tests, so a bin that has overflowed never becomes an index.
        if (energy >= kMinMovedEnergy && distance <= kMaxDistance && std::abs(hops) + 0.5f < span) {
            const float fade = distance <= 1 ? 0.0f : (distance - 1) / (kMaxDistance - 1);
            const float moved = (1 - fade) * energy;
            const float target = static_cast<float>(bin) + binShift_[bin];
            grid.Spread(hops, FoldIntoSpectrum(target, static_cast<float>(numBins - 1)), moved);
            if (fade > 0) ownColumn[bin] += energy - moved;
        } else {
            ownColumn[bin] += energy < kSilentEnergy ? 0.0f : energy;
        }
    }
}

}  // namespace dsp::utility
