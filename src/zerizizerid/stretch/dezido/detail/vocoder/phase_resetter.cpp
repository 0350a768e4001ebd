/*
 * Sets synthesis phases back to the input's where a sound starts. Process() takes one of three
 * ways: the first frame gets scaled input phases, a frame in a passage resets the regions whose
 * score is high enough, and any other frame may reset the high band at an onset. Marks remember
 * the bins reset in a passage until the next one is planned. A sample counter, which must see
 * every frame's hop, keeps high-band resets apart.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/phase_resetter.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <algorithm>
#include <cmath>

namespace dsp::stretch::dezido {
namespace {

// Far beyond the least spacing, so that the first onset is not held back.
constexpr std::int64_t kLongAgoSamples = 100000;
constexpr float kHighBandHz = 1500;
constexpr float kLeastResetSpacingSeconds = 0.003f;

/// Levels of the detection function that make an onset: at a local maximum, and anywhere.
constexpr float kPeakOnsetLevel = 1.2f;
constexpr float kCertainOnsetLevel = 2;

constexpr float kResetScore = 0.75f;

float OnsetLevel(const Frame& frame, const BarkSpectrum& onsets, int hopsAhead) {
    const int hop = frame.hops.analysisHop;
    return onsets.GetDetectionRms(frame.inputPos + hopsAhead * hop, hop);
}

bool HasOnset(const Frame& frame, const BarkSpectrum& onsets) {
    return IsOnsetLevel(OnsetLevel(frame, onsets, 0), OnsetLevel(frame, onsets, -1),
                        OnsetLevel(frame, onsets, 1));
}

/// A strong onset resets more readily, and so does a passage that has fewer frames to do it in.
float Eagerness(const Frame& frame, const BarkSpectrum& onsets) {
    constexpr float kWeakRoot = 0.8f, kStrongRoot = 1.5f;
    constexpr float kLeast = 0.5f, kRange = 0.7f;

    // Runs from 0.5 at a level of 0.64 to 1.2 at 2.25. As AttackScore() reaches 1.5 at most, the
    // lowest value can't exceed kResetScore, while the highest needs a score above 0.625.
    const float eagerness =
        LinearRamp(std::sqrt(OnsetLevel(frame, onsets, 0)), kWeakRoot, kStrongRoot) * kRange + kLeast;
    if (!frame.HasShortPassage()) return eagerness;
    // A passage of a quarter of the usual frames doubles the eagerness.
    return eagerness * std::sqrt(static_cast<float>(frame.hops.transientSpanFrames) /
                                 static_cast<float>(frame.plan.transientFrames));
}

/// The relative growth of energy from one frame to the next that counts as a leap. Low partials, whose breaks
/// are heard the most, need far more.
float RequiredGrowth(const Frame& frame, int bin) {
    constexpr float kLowGrowth = 25, kHighGrowth = 2;
    constexpr float kTransitionHz = 2000;

    const float height = (frame.geometry.HzOf(bin) - kHighBandHz) / kTransitionHz;
    // Before the division this is 25 up to 1500 Hz, 13.5 at 2500 Hz and 2 from 3500 Hz. With an
    // overlap of 8 the ends become 3.125 and 0.25.
    return ClampFloat(height * (kHighGrowth - kLowGrowth) + kLowGrowth, kHighGrowth, kLowGrowth) /
           static_cast<float>(frame.hops.overlapCount);
}

/// Up to 1 for a leap of energy, plus up to 0.5 for a flat shape.
float AttackScore(const Frame& frame, const ChannelSpectrum& spectrum, const SpectralPeak& peak) {
    constexpr float kTiny = 1e-9f;
    constexpr float kFullLeap = 1.5f;
    constexpr float kPeakyCrest = 1.5f;
    constexpr float kFlatnessWeight = 0.5f;

    float energy = 0, previousEnergy = 0, sum = 0;
    for (int bin = peak.start; bin < peak.end; ++bin) {
        energy += spectrum.magnitude[bin] * spectrum.magnitude[bin];
        previousEnergy += spectrum.prevMagnitude[bin] * spectrum.prevMagnitude[bin];
        sum += spectrum.magnitude[bin];
    }
    const float growth = RequiredGrowth(frame, peak.bin);
    // For a growth of 2 and a previous energy of 1, the leap starts at 3 and is full at 4. The
    // tiny term gives the ramp a width after silence, so that silence following silence is no
    // leap.
    const float leap =
        LinearRamp(energy, previousEnergy * (1 + growth), previousEnergy * (1 + kFullLeap * growth) + kTiny);
    // Is 1 for equal magnitudes and grows with their spread: a single sounding bin among four
    // gives 2, which earns nothing for flatness.
    const float rmsOverMean = std::sqrt(energy * static_cast<float>(peak.end - peak.start)) / (sum + kTiny);
    return leap + (1 - LinearRamp(rmsOverMean, 1, kPeakyCrest)) * kFlatnessWeight;
}

void StartPhases(const Frame& frame, ChannelSpectrum& spectrum) {
    for (int bin = 0; bin < frame.geometry.binLimit; ++bin)
        spectrum.synthesisPhase[bin] = static_cast<float>(spectrum.phase[bin] * frame.timeRatio);
}

}  // namespace

bool IsOnsetLevel(float level, float levelBefore, float levelAfter) {
    if (level > kCertainOnsetLevel) return true;
    // A neighbour of equal level rules out a maximum, so 1.5 beside another 1.5 is no onset.
    return level > kPeakOnsetLevel && level > levelBefore && level > levelAfter;
}

void PhaseResetter::Init(const FrameGeometry& geometry) {
    marks_.assign(geometry.numChannels, Marks(geometry.numBins));
    samplesSincePhaseReset_ = kLongAgoSamples;
}

void PhaseResetter::Process(const Frame& frame, const BarkSpectrum& onsets,
                            std::span<ChannelSpectrum> spectra) {
    // Updated before any reset is considered, so the spacing includes the hop that led to this
    // frame.
    samplesSincePhaseReset_ =
        frame.plan.atPassageMiddle ? 0 : samplesSincePhaseReset_ + frame.lastAnalysisHop;
    // Must come before the regions are scored, or bins marked in an earlier passage would be reset
    // in this one too.
    if (frame.plan.plannedPassage)
        for (Marks& marks : marks_) std::ranges::fill(marks, 0);

    if (frame.isFirst) {
        for (ChannelSpectrum& spectrum : spectra) StartPhases(frame, spectrum);
    } else if (frame.InPassage()) {
        ResetRisingRegions(frame, onsets, spectra);
    } else {
        ResetHighBandAtOnset(frame, onsets, spectra);
    }
}

void PhaseResetter::ResetRisingRegions(const Frame& frame, const BarkSpectrum& onsets,
                                       std::span<ChannelSpectrum> spectra) {
    const float eagerness = Eagerness(frame, onsets);
    for (std::size_t c = 0; c < spectra.size(); ++c) {
        ChannelSpectrum& spectrum = spectra[c];
        Marks& marks = marks_[c];
        for (const SpectralPeak& peak : spectrum.peaks)
            if (frame.outputPos == 0 || AttackScore(frame, spectrum, peak) * eagerness > kResetScore)
                std::fill(&marks[peak.start], &marks[peak.end], 1);
        // Marks are kept by bin because the regions are found anew for each frame. A bin marked
        // earlier in the passage is reset again here, whatever its present region scores.
        for (int bin = spectrum.peaks.front().start; bin < spectrum.peaks.back().end; ++bin)
            if (marks[bin] != 0) spectrum.synthesisPhase[bin] = spectrum.phase[bin];
    }
}

void PhaseResetter::ResetHighBandAtOnset(const Frame& frame, const BarkSpectrum& onsets,
                                         std::span<ChannelSpectrum> spectra) {
    // At 48 kHz more than 144 samples must have passed.
    if (static_cast<float>(samplesSincePhaseReset_) <= kLeastResetSpacingSeconds * frame.geometry.Rate())
        return;
    if (!HasOnset(frame, onsets)) return;

    // When the spectrum ends below 1500 Hz, the limit makes the copy empty instead of starting
    // past its end.
    const int first = std::min(frame.geometry.BinOf(kHighBandHz), frame.geometry.numBins);
    for (ChannelSpectrum& spectrum : spectra)
        std::copy(spectrum.phase.begin() + first, spectrum.phase.end(),
                  spectrum.synthesisPhase.begin() + first);
    samplesSincePhaseReset_ = 0;
}

}  // namespace dsp::stretch::dezido
