/*
 * Moves the channels' synthesis phases towards the differences they had in the analysis. Process()
 * turns the imbalance of levels at each peak into a weight for the peak's whole region, then
 * passes the phase rows to AlignChannelPhases(), which reads those weights and also takes rows
 * from other callers. Two channels are solved directly; more go through a circular mean over
 * offsets_.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/channel_aligner.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace dsp::stretch::dezido {
namespace {

constexpr float kTiny = 1e-6f;

/// Differences of level over their sum: the one that ends the alignment, and the one assumed beyond stereo.
constexpr float kIndependentImbalance = 0.7f;
constexpr float kMultichannelImbalance = 0.5f;

// Levels of 3 and 1 give 2 / 4 = 0.5. Two silent channels give 0 and count as alike.
float Imbalance(std::span<const ChannelSpectrum> spectra, int bin) {
    if (spectra.size() > 2) return kMultichannelImbalance;
    const float left = spectra[0].magnitude[bin];
    const float right = spectra[1].magnitude[bin];
    return std::abs(left - right) / (left + kTiny + right);
}

/// The circular mean of two offsets lies half-way along the shorter arc between them.
void AlignPair(int count, const float* weights, const float* leftReference, const float* rightReference,
               float* left, float* right) {
    for (int k = 0; k < count; ++k) {
        // Each channel goes half the way: offsets of 0.2 and 0.6 at weight 1 both become 0.4.
        // Wrapping the difference picks the shorter arc, so 3.0 and -3.0 meet at pi and not at 0.
        const float step =
            weights[k] * 0.5f * WrapPhase((right[k] - rightReference[k]) - (left[k] - leftReference[k]));
        left[k] = WrapPhase(left[k] + step);
        right[k] = WrapPhase(right[k] - step);
    }
}

}  // namespace

// The number of channels has to match the spectra passed later, since the circular mean runs over
// all entries of offsets_.
void ChannelAligner::Init(const FrameGeometry& geometry) {
    weights_.assign(geometry.numBins, 0.0f);
    synthesisPhases_.resize(geometry.numChannels);
    offsets_.resize(geometry.numChannels);
}

void ChannelAligner::Process(float channelCoherence, std::span<ChannelSpectrum> spectra) {
    const std::vector<SpectralPeak>& peaks = spectra.front().peaks;
    if (spectra.size() < 2 || peaks.empty()) return;

    const float sensitivity = 1 / (channelCoherence + kTiny);
    for (const SpectralPeak& peak : peaks) {
        // At a coherence of 1, an imbalance of 0.35 is half of 0.7, and the weight is sqrt(0.5) =
        // 0.71. A coherence of 2 gives that weight at an imbalance of 0.7.
        const float independence =
            LinearRamp(Imbalance(spectra, peak.bin) * sensitivity, 0, kIndependentImbalance);
        std::fill(&weights_[peak.start], &weights_[peak.end], std::sqrt(1 - independence));
    }
    for (std::size_t c = 0; c < spectra.size(); ++c) synthesisPhases_[c] = spectra[c].synthesisPhase.data();
    // This range covers all regions only if the peaks are in ascending order.
    AlignChannelPhases(spectra, synthesisPhases_.data(), peaks.front().start, peaks.back().end);
}

void ChannelAligner::AlignChannelPhases(std::span<const ChannelSpectrum> spectra, float* const* phases,
                                        int first, int end) {
    if (spectra.size() < 2) return;
    if (spectra.size() == 2) {
        AlignPair(end - first, &weights_[first], &spectra[0].phase[first], &spectra[1].phase[first],
                  phases[0] + first, phases[1] + first);
        return;
    }
    for (int bin = first; bin < end; ++bin) {
        for (std::size_t c = 0; c < spectra.size(); ++c)
            offsets_[c] = WrapPhase(phases[c][bin] - spectra[c].phase[bin]);
        const float common = CircularMeanOfOffsets();
        for (std::size_t c = 0; c < spectra.size(); ++c) {
            float& phase = phases[c][bin];
            // A weight of 1 lands on the analysis phase plus the common offset, and 0 leaves the
            // phase where it is.
            phase = WrapPhase(phase + weights_[bin] * WrapPhase(spectra[c].phase[bin] + common - phase));
        }
    }
}

/// Cutting the circle between each two neighbours in turn lifts one more offset by a turn, and the mean by
/// its share of that. The cut that leaves the least spread wins.
float ChannelAligner::CircularMeanOfOffsets() {
    const float share = 1 / static_cast<float>(offsets_.size());
    // For 3, -3 and 3 the plain average is 1, far from all of them. A third of a turn more gives
    // 3.09, the mean with -3 counted as 3.28.
    float mean = std::accumulate(offsets_.begin(), offsets_.end(), 0.0f) * share;
    float bestMean = mean;
    float leastSpread = std::numeric_limits<float>::infinity();
    for (std::size_t cut = 0; cut < offsets_.size(); ++cut) {
        // The last cut has added a full turn in total, so it tests the plain average itself.
        mean += kTwoPi * share;
        float spread = 0;
        for (const float offset : offsets_) {
            const float distance = WrapPhase(offset - mean);
            spread += distance * distance;
        }
        if (spread < leastSpread) {
            leastSpread = spread;
            bestMean = mean;
        }
    }
    return WrapPhase(bestMean);
}

}  // namespace dsp::stretch::dezido
