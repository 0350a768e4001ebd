/*
 * Carries the synthesis phases from one output frame to the next and ties the bins of a region
 * together. PropagatePhases() measures how far each bin's input phase advanced and scales that to
 * the output hop. LockRegionsToPeaks() then works on its result, pulling bins towards their peak's
 * rotation. Both need regions from FindPeaks() and a last analysis hop other than 0.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/phase_propagation.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/peaks.h>

#include <algorithm>
#include <cmath>

namespace dsp::stretch::dezido {
namespace {

constexpr float kSevereStretch = 4;

/// The peak-to-valley ratios between which locking sets in, and what a severe stretch adds to them.
constexpr float kLockThreshold = 0.5f;
constexpr float kLockStartRise = 0.5f;
constexpr float kLockFullRise = 4;

void PropagateRegion(const Frame& frame, const ChannelSpectrum& spectrum, const SpectralPeak& peak,
                     float* out) {
    const auto inputHop = static_cast<float>(frame.lastAnalysisHop);
    const auto outputHop = static_cast<float>(frame.lastSynthesisHop);
    const int previousBin = FindMaximumIndex(spectrum.prevMagnitude.data(), peak.start, peak.end);
    const float meanPosition = (InterpolatePeak(spectrum.prevMagnitude, previousBin) + peak.position) * 0.5f;
    const float expected = meanPosition * (kTwoPi * inputHop / static_cast<float>(frame.geometry.fftSize));

    for (int bin = peak.start; bin < peak.end; ++bin) {
        // Bins keep their distance from the peak: if it moved from bin 18 to 20, bin 21 continues
        // from bin 19.
        const int source = ClampInt(bin - peak.bin + previousBin, 0, frame.geometry.numBins - 1);
        // The expected advance supplies the whole turns that a phase can't show. At position 10, a
        // hop of 256 and an FFT of 2048 it is 7.85 radians; a measured 1.72 then means 8.0, and an
        // output hop of 512 advances by 16.0.
        const float deviation = WrapPhase(spectrum.phase[bin] - expected - spectrum.prevPhase[source]);
        out[bin] = spectrum.synthesisPhase[source] + (deviation + expected) * (1 / inputHop) * outputHop;
    }
}

}  // namespace

void PropagatePhases(const Frame& frame, ChannelSpectrum& spectrum, BinValues& scratch) {
    // Written to scratch because a region may read old synthesis phases that belong to its
    // neighbour.
    for (const SpectralPeak& peak : spectrum.peaks) PropagateRegion(frame, spectrum, peak, scratch.data());

    const float advancePerBin =
        kTwoPi * static_cast<float>(frame.lastSynthesisHop) / static_cast<float>(frame.geometry.fftSize);
    const auto advanceFreely = [&](int first, int end) {
        for (int bin = first; bin < end; ++bin)
            scratch[bin] = spectrum.synthesisPhase[bin] + static_cast<float>(bin) * advancePerBin;
    };
    advanceFreely(0, spectrum.peaks.front().start);
    advanceFreely(spectrum.peaks.back().end, frame.geometry.binLimit);

    // Left to grow, the phases would lose their precision within seconds.
    std::transform(scratch.begin(), scratch.begin() + frame.geometry.binLimit,
                   spectrum.synthesisPhase.begin(), [](float radians) { return WrapPhase(radians); });
}

float StretchSeverity(const Frame& frame) {
    const float stretch =
        static_cast<float>(frame.lastSynthesisHop) / static_cast<float>(frame.lastAnalysisHop);
    // The root makes mild stretches count: a ratio of 1.75 is a quarter of the way to 4 but gives
    // 0.5.
    return std::sqrt(LinearRamp(stretch, 1, kSevereStretch));
}

void LockRegionsToPeaks(const Frame& frame, float thresholdDivisor, ChannelSpectrum& spectrum) {
    const float severity = frame.timeRatio > 1 ? StretchSeverity(frame) : 0.0f;
    // At severity 1 and a divisor of 1, locking runs from a ratio of 1 to 4.5, so 2.75 locks by
    // half; a divisor of 2 narrows this to 0.75 and 2.5. At severity 0 both bounds are 0.5, below
    // the ratio of any region.
    const float lockStart = kLockStartRise * severity / thresholdDivisor + kLockThreshold;
    const float lockFull = kLockFullRise * severity / thresholdDivisor + kLockThreshold;
    const float* const input = spectrum.phase.data();
    float* const output = spectrum.synthesisPhase.data();

    for (const SpectralPeak& peak : spectrum.peaks) {
        const float weight = LinearRamp(spectrum.peakToValley[peak.start], lockStart, lockFull);
        const float peakRotation = output[peak.bin] - input[peak.bin];
        for (int bin = peak.start; bin < peak.end; ++bin)
            output[bin] += weight * WrapPhase(peakRotation - (output[bin] - input[bin]));
    }
}

}  // namespace dsp::stretch::dezido
