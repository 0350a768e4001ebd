/*
 * Flattens a power spectrum by its own smoothed envelope and transforms the result into lags. The
 * envelope comes from the same inverse transform: the plain autocorrelation is cut to its short
 * lags and transformed back. Both passes share spectrum_ and lags_, so the envelope must be copied
 * into weights_ before the final transform overwrites them.
 */
#include <zerizizerid/stretch/dezido/detail/pitch/whitened_autocorrelation.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kWhiteningExponent = 0.95f;
constexpr float kFloorPerEnergy = 0.2f;
constexpr float kLowestFloor = 1e-6f;
constexpr float kFloorReferenceRate = 44100;

/// Stands in for 0 under the logarithm. It vanishes beside the lowest floor.
constexpr float kNegligibleEnvelope = 1e-30f;

/// Falls from 1 at step 0 to 0 at `length`.
double FallingCosine(int step, int length) {
    return 0.5 * std::cos(std::numbers::pi * step / length) + 0.5;
}

}  // namespace

void WhitenedAutocorrelation::Init(const Setup& setup) {
    setup_ = setup;
    fft_.SetSize(setup.fftSize);
    BuildLagWindow();
    BuildPassBand();
    weights_.resize(passBand_.size());
    spectrum_.resize(setup.fftSize + 2);
    lags_.resize(setup.fftSize);
}

void WhitenedAutocorrelation::BuildLagWindow() {
    lagWindow_.assign(setup_.fftSize, 0.0f);
    lagWindow_[0] = 1;
    // Negative lags sit at the end of the buffer, so each value is mirrored there. The symmetry
    // keeps the windowed spectrum real, which lets MeasureEnvelope() read real parts alone. With 4
    // envelope lags the values are 1, 0.85, 0.5 and 0.15, then 0.
    for (int lag = 1; lag < setup_.envelopeLags; ++lag) {
        lagWindow_[lag] = lagWindow_[setup_.fftSize - lag] =
            static_cast<float>(FallingCosine(lag, setup_.envelopeLags));
    }
}

void WhitenedAutocorrelation::BuildPassBand() {
    const auto binsOf = [this](Slope slope) {
        const auto nearest = [this](float hz) {
            return RoundToInt32(hz / setup_.sampleRate * static_cast<float>(setup_.fftSize));
        };
        // Keeps the end, which is exclusive, at or below fftSize / 2. At 48 kHz and 1024 points, a
        // fall from 3000 to 4000 Hz covers bins 64 to 85, so the pass band has 86 entries.
        const int lastStart = setup_.fftSize / 2 - 1;
        return std::pair{std::min(nearest(slope.fromHz), lastStart),
                         std::min(nearest(slope.toHz), lastStart) + 1};
    };

    const auto [fallStart, fallEnd] = binsOf(setup_.fall);
    passBand_.assign(fallEnd, 1.0f);
    for (int bin = fallStart; bin < fallEnd; ++bin)
        passBand_[bin] = static_cast<float>(FallingCosine(bin - fallStart, fallEnd - fallStart));
    if (!setup_.rise) return;

    // The rise must not end above the fall, as the table stops there. Its factors multiply what is
    // already there, so overlapping slopes combine.
    const auto [riseStart, riseEnd] = binsOf(*setup_.rise);
    std::fill_n(passBand_.begin(), riseStart, 0.0f);
    for (int bin = riseStart; bin < riseEnd; ++bin)
        passBand_[bin] *= static_cast<float>(1 - FallingCosine(bin - riseStart, riseEnd - riseStart));
}

std::span<const float> WhitenedAutocorrelation::Compute(std::span<const float> power, float frameEnergy) {
    // In silence the floor stays above 0, so the division below gives 0 and not 0 / 0. At 44100 Hz
    // a frame energy of 10 gives a floor of 2.
    const float floor =
        setup_.sampleRate * std::max(kFloorPerEnergy * frameEnergy, kLowestFloor) / kFloorReferenceRate;
    const std::size_t count = weights_.size();
    float* const weights = weights_.data();

    MeasureEnvelope(power);
    // The logarithm, product and exponential raise the envelope to the power 0.95. Apart from the
    // floor, a formant with 1000 times the power of its surroundings ends up only about 1.4 times
    // as strong.
    vec::Ln(count, weights, weights);
    vec::MulConstant_InPlace(count, weights, kWhiteningExponent);
    vec::Exp(count, weights, weights);
    vec::AddConstant(count, weights, weights, floor);
    vec::Div(count, power.data(), weights, weights);
    vec::Mul_InPlace(count, passBand_.data(), weights);
    return ComputePlain(weights_);
}

std::span<const float> WhitenedAutocorrelation::ComputePlain(std::span<const float> power) {
    // Clears the imaginary parts and the bins above the given ones, where MeasureEnvelope() leaves
    // its forward transform. Compute() relies on this to cut off everything above its pass band.
    vec::Zero(spectrum_.size(), spectrum_.data());
    for (std::size_t bin = 0; bin < power.size(); ++bin) spectrum_[2 * bin] = power[bin];
    fft_.Inverse(spectrum_.data(), lags_.data());
    return lags_;
}

void WhitenedAutocorrelation::MeasureEnvelope(std::span<const float> power) {
    ComputePlain(power);
    vec::Mul_InPlace(lags_.size(), lagWindow_.data(), lags_.data());
    fft_.Forward(lags_.data(), spectrum_.data());

    for (std::size_t bin = 0; bin < weights_.size(); ++bin) weights_[bin] = spectrum_[2 * bin];
    if (setup_.negativeEnvelope == NegativeEnvelope::kRectified)
        vec::Abs(weights_.size(), weights_.data(), weights_.data());
    // The logarithm in Compute() needs positive input. Without the rectification above, negative
    // values end up here as well.
    vec::Threshold_LT_InPlace(weights_.size(), weights_.data(), kNegligibleEnvelope);
}

}  // namespace dsp::stretch::dezido
