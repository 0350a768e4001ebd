/*
 * Turns filter coefficients or FIR taps into magnitude curves in decibels for display, one curve
 * for a band. The setters that take coefficients or taps evaluate them at the stored frequencies
 * and write bandResponses_, from which GetBandFreqResponse copies. Nothing is recomputed when the
 * grid changes, so the grid has to be set first, and a new grid needs the coefficients or taps
 * passed in again.
 */
#include <zerizizerid/crossover/cross_over.h>

#include <zerizizerid/crossover/detail/linkwitz_riley.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <bit>

namespace dsp::crossover {
namespace {

constexpr unsigned kDisplayPadding = 4;

/// The magnitudes of the zero-padded taps, from 0 Hz to half the rate.
std::vector<float> PaddedResponse(FIR* fir, std::span<const float> taps) {
    const auto numTaps = static_cast<unsigned>(taps.size());
    // 100 taps ask for 400 points and get 512, which gives 257 bins.
    const unsigned fftSize = std::bit_ceil(kDisplayPadding * numTaps);

    // A designer that lacks the size writes nothing.
    constexpr float kUnwritten = -1;
    std::vector<float> magnitudes(fftSize / 2 + 1, kUnwritten);
    if (fir) fir->GetFreqResp(taps.data(), numTaps, fftSize, magnitudes.data(), nullptr, false, nullptr);
    // No magnitude is negative, so a first bin still at -1 shows that nothing was written, either
    // because the designer lacks the size or because `fir` is null.
    if (magnitudes.front() == kUnwritten)
        FIR::RunGetFreqResp(taps.data(), numTaps, fftSize, magnitudes.data(), nullptr, false);
    return magnitudes;
}

float InterpolateBins(std::span<const float> magnitudes, float cyclesPerSample) {
    const std::size_t lastBin = magnitudes.size() - 1;
    const float position = cyclesPerSample * static_cast<float>(2 * lastBin);
    // Stopping one short of the last bin keeps `bin + 1` in range. With 257 bins, 0.1 cycles per
    // sample falls at 51.2 and blends 0.8 of bin 51 with 0.2 of bin 52; exactly half the rate
    // falls at 256 and takes bin 256 whole.
    const std::size_t bin = std::min(SaturatingCast<std::size_t>(position), lastBin - 1);
    const auto below = static_cast<float>(bin);
    return (below + 1 - position) * magnitudes[bin] + (position - below) * magnitudes[bin + 1];
}

}  // namespace

void CrossOver::SetFreqsGrid(const Vector<float>& freqs) {
    const auto kept = std::span{freqs}.first(std::min(freqs.size(), kMaxGridPoints));
    freqsGrid_.assign(kept.begin(), kept.end());
}

void CrossOver::GetBandFreqResponse(unsigned band, Vector<float>& out, kivcore::value_range<float> /*range*/,
                                    int /*count*/) {
    // A buffer shorter than the grid is left untouched, and a longer one keeps its values past the
    // grid.
    if (band >= detail::kMaxBands || out.size() < freqsGrid_.size()) return;
    std::copy_n(bandResponses_[band].begin(), freqsGrid_.size(), out.begin());
}

void CrossOver::SetIIRCoefficientsUI(const Vector<double>& coefficients, float gain, unsigned band) {
    if (!IsBandLayout(coefficients, band)) return;
    std::ranges::transform(freqsGrid_, bandResponses_[band].begin(), [&](float hz) {
        return AudioProcessor::Amp2DB(detail::CascadeMagnitude(coefficients, RadiansPerSample(hz)) * gain);
    });
}

void CrossOver::Set2BandIIRCoefficientsUI(unsigned numBands, const Vector<Vector<double>>& coefficients,
                                          const Vector<unsigned>& compensationDelays) {
    const unsigned numSplits = ClampedBandCount(numBands) - 1;
    if (coefficients.size() < numSplits || compensationDelays.size() < numSplits) return;
    // Checking the sizes before the loop means that a refused call changes no curve.
    for (unsigned split = 0; split < numSplits; ++split)
        if (coefficients[split].size() != detail::kFilterLength) return;

    for (std::size_t point = 0; point < freqsGrid_.size(); ++point) {
        const float omega = RadiansPerSample(freqsGrid_[point]);
        double remainder = 1;
        for (unsigned split = 0; split < numSplits; ++split) {
            // The splits are in series, so their magnitudes multiply. If the first split leaves
            // 0.75 of the input at this frequency and the second low-pass passes 0.4 of that, band
            // 1 shows 0.3.
            const double low = remainder * detail::CascadeMagnitude(coefficients[split], omega);
            bandResponses_[split][point] = AudioProcessor::Amp2DB(static_cast<float>(low));
            remainder *= detail::RemainderMagnitude(coefficients[split], compensationDelays[split], omega);
        }
        // The top band is what the last split leaves. With a single band there is no split, and
        // the magnitude stays 1.
        bandResponses_[numSplits][point] = AudioProcessor::Amp2DB(static_cast<float>(remainder));
    }
}

void CrossOver::SetFIRTapsUI(const Vector<float>& taps, unsigned band) {
    // Without taps the response would have a single bin, and InterpolateBins needs two.
    if (band >= detail::kMaxBands || taps.empty()) return;
    const std::vector<float> magnitudes = PaddedResponse(fir_, taps);
    std::ranges::transform(freqsGrid_, bandResponses_[band].begin(), [&](float hz) {
        return AudioProcessor::Amp2DB(InterpolateBins(magnitudes, hz / sampleRate_));
    });
}

}  // namespace dsp::crossover
