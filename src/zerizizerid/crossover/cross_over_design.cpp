/*
 * Turns the cutoffs, band count and sample rate into filters for the three crossover types. Each
 * Compute function writes its design into the caller's vectors and installs nothing. The recursive
 * band design and the FIR design first check the order of the cutoffs and fall back to passing the
 * signal through, while the cascade relies on the band count it is given. Frequencies reach the
 * filter designs as fractions of the sample rate.
 */
#include <zerizizerid/crossover/cross_over.h>

#include <zerizizerid/crossover/detail/linkwitz_riley.h>
#include <zerizizerid/crossover/detail/log_bands.h>
#include <zerizizerid/filters/internal/design_math.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>

namespace dsp::crossover {
namespace {

constexpr float kNarrowBandLift = 6;
constexpr float kMinCascadeLatencySeconds = 0.008f;
constexpr float kBrickWallSteepness = 40;
constexpr float kKaiserBeta = 9;

template <class... Vectors>
bool AllHold(std::size_t count, const Vectors&... vectors) {
    return ((vectors.size() >= count) && ...);
}

/// Restores the level that the two skirts of a narrow band take from its middle.
float NarrowBandCorrection(float lowerHz, float upperHz) {
    // An octave gives 1 + 6 / 8 = 1.75, while a ratio of 10 gives only 1.006. Ascending cutoffs
    // keep the ratio at 1 or more, and so the result at 7 or less.
    const float ratio = upperHz / lowerHz;
    return 1 + kNarrowBandLift / (ratio * ratio * ratio);
}

/// The middle of the band below a split, where its low-pass and its direct path should be in step.
float AlignmentHz(std::span<const float> cutoffs, unsigned split) {
    // The lowest band has no lower edge, so half its cutoff stands in for the middle. Cutoffs of
    // 120 and 2000 Hz give 60 Hz for split 0 and about 490 Hz for split 1.
    return split == 0 ? 0.5f * cutoffs[0] : std::sqrt(cutoffs[split - 1] * cutoffs[split]);
}

/// Holds the cutoffs to half the rate, and then parts equal ones by 1 Hz.
void MakeFirEdges(std::span<float> cutoffs, float sampleRate) {
    // Goes upwards so that a run of equal values spreads out: at 44.1 kHz three cutoffs of 30000
    // Hz become 22050, 22051 and 22052.
    for (std::size_t i = 0; i < cutoffs.size(); ++i) {
        cutoffs[i] = std::min(0.5f * sampleRate, cutoffs[i]);
        if (i > 0 && cutoffs[i] <= cutoffs[i - 1]) cutoffs[i] = cutoffs[i - 1] + 1;
    }
}

}  // namespace

bool CrossOver::isCutoffsValid() const {
    // Looks only at the cutoffs in use. Equal neighbours pass; a NaN fails every comparison and
    // makes the set invalid.
    for (unsigned i = 0; i + 1 < numBands_; ++i) {
        const bool inOrder = i == 0 ? cutoffs_[0] > 0 : cutoffs_[i - 1] <= cutoffs_[i];
        if (!inOrder) return false;
    }
    return true;
}

unsigned CrossOver::ComputeNumValidBands() {
    if (!isCutoffsValid()) return 1;
    const auto isBelowNyquist = [&](float hz) { return 2 * hz < sampleRate_; };
    // The cutoffs ascend here, so those counted are the lowest ones. At 44.1 kHz, 120, 2000 and
    // 30000 Hz give three bands; a cutoff at exactly half the rate does not count.
    return 1 + static_cast<unsigned>(
                   std::ranges::count_if(std::span{cutoffs_}.first(numBands_ - 1), isBelowNyquist));
}

void CrossOver::ComputeIIRCoefficients(Vector<Vector<double>>& coefficients, Vector<float>& bandGains,
                                       Vector<float>& compensatedBandGains) {
    if (!AllHold(detail::kMaxBands, coefficients, bandGains, compensatedBandGains)) return;
    if (numBands_ == 1 || !isCutoffsValid()) {
        coefficients[0] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
        return;
    }

    const unsigned top = ComputeNumValidBands() - 1;
    if (top == 0) return;
    for (unsigned band = 0; band <= top; ++band) {
        Vector<double>& filters = coefficients[band];
        double gain = 1;
        const auto append = [&](FilterType type, float hz) {
            const detail::UnscaledFilter filter = detail::DesignUnscaled(type, CyclesPerSample(hz));
            filters.insert(filters.end(), filter.coefficients.begin(), filter.coefficients.end());
            // Both filters of a middle band multiply into one gain, since their coefficients are
            // stored without it.
            gain *= filter.gain;
        };
        // The caller's vectors are reused from one design to the next, and append() only adds to
        // the end.
        filters.clear();
        if (band < top) append(kFilterTypeLowPass, cutoffs_[band]);
        if (band > 0) append(kFilterTypeHighPass, cutoffs_[band - 1]);

        const bool isMiddle = band > 0 && band < top;
        const float correction = isMiddle ? NarrowBandCorrection(cutoffs_[band - 1], cutoffs_[band]) : 1;
        bandGains[band] = static_cast<float>(gain);
        compensatedBandGains[band] = static_cast<float>(gain * correction);
    }
}

void CrossOver::Compute2BandIIRCoefficients(unsigned numBands, Vector<Vector<double>>& coefficients,
                                            Vector<unsigned>& compensationDelays,
                                            Vector<unsigned>& outputLatencies,
                                            Vector<unsigned>& inputLatencies) {
    if (numBands < 2 ||
        !AllHold(detail::kMaxCutoffs, coefficients, compensationDelays, outputLatencies, inputLatencies))
        return;

    // From the top down, because the low band of a split waits for all the splits above it.
    unsigned totalDelay = 0;
    // Compensation delays of 40, 10 and 3 frames for splits 0 to 2 give output latencies of 13, 3
    // and 0, and a total of 53.
    for (unsigned split = ClampedBandCount(numBands) - 1; split-- > 0;) {
        const auto lowPass = detail::DesignUnityLowPass(CyclesPerSample(cutoffs_[split]));
        const float alignHz = AlignmentHz(cutoffs_, split);
        const float groupDelay = detail::CascadeGroupDelay(lowPass, RadiansPerSample(alignHz));
        coefficients[split].assign(lowPass.begin(), lowPass.end());
        compensationDelays[split] = detail::CompensationDelay(groupDelay, alignHz, sampleRate_);
        outputLatencies[split] = totalDelay;
        inputLatencies[split] = 0;
        totalDelay += compensationDelays[split];
    }

    // A floor under the latency keeps it still while most cutoffs move.
    const auto minLatency = RoundHalfAway<unsigned>(kMinCascadeLatencySeconds * sampleRate_);
    // The first split alone is held back, which delays the whole chain evenly. At 48 kHz the floor
    // is 384 frames, so a total of 53 adds 331.
    if (totalDelay < minLatency) inputLatencies[0] = minLatency - totalDelay;
}

bool CrossOver::ComputeFIRTaps(Vector<float>& taps, unsigned band) {
    // Sized on every path, so the design below can write through data().
    taps.assign(kFirLength, 0);
    if (numBands_ == 1 || band >= numBands_ || !isCutoffsValid()) {
        taps[0] = 1;
        return true;
    }

    // A copy, because the edges are moved for this design while the stored cutoffs must stay as
    // they were set.
    auto cutoffs = cutoffs_;
    const auto edges = std::span{cutoffs}.first(numBands_ - 1);
    MakeFirEdges(edges, sampleRate_);
    // The default steepness of 5 gives 1 - sqrt(0.125), about 0.65; 40 and above give 0.
    const float width = 1 - std::min(1.0f, std::sqrt(firSteepness_ / kBrickWallSteepness));
    // One magnitude for each bin from 0 Hz to half the rate, both included: 513 for 1024 taps.
    std::array<float, kFirLength / 2 + 1> magnitudes;
    detail::MakeLogBand(edges, band, sampleRate_, width).Sample(sampleRate_, kFirLength, magnitudes);

    if (fir_)
        fir_->DesignFIR(magnitudes.data(), kFirLength, kKaiserBeta, taps.data(), nullptr, 0);
    else
        FIR::RunDesignFIR(magnitudes.data(), kFirLength, kKaiserBeta, taps.data(), nullptr, 0);
    return true;
}

double CrossOver::CyclesPerSample(float hz) const {
    // 12000 Hz at 48 kHz gives 0.25. The reciprocal is rounded to float before the product, so a
    // plain division in double would shift the coefficients slightly.
    return double{hz} * (1 / sampleRate_);
}

float CrossOver::RadiansPerSample(float hz) const {
    return static_cast<float>(CyclesPerSample(hz) * dsp::detail::kRadiansPerCycle);
}

}  // namespace dsp::crossover
