/*
 * Cuts the stream into overlapping mono windows, one per hop, and turns each into a set of pitch
 * candidates and an onset strength for the lattice. The analyser must be initialised first,
 * because its window length sets the padding, the default hop and the confidence reach.
 * GetPitchAt() only converts a sample position to a hop and a fraction.
 */
#include <zerizizerid/stretch/dezido/detail/pitch/pitch_streaming.h>

#include <kivaccelerate/denormal_guard.h>

#include <algorithm>
#include <cassert>

namespace dsp::stretch::dezido {
namespace {

constexpr unsigned kDefaultHopsPerWindow = 32;
constexpr float kConfidenceReachInWindows = 0.1f;

}  // namespace

void PitchStreaming::Init(unsigned channels, unsigned lookbackSamples, unsigned historySamples,
                          unsigned hop) {
    const unsigned windowLength = pitch_.GetWindowLength();
    hop_ = hop == kDefaultHop ? windowLength / kDefaultHopsPerWindow : hop;
    assert(windowLength > 0 && hop_ >= 1);

    pitch_.SetHarmonicRefine(true);
    pitch_.Reset();

    // Half a window of silence centres hop number j on input sample j * hop.
    input_.Init(channels, windowLength, hop_, windowLength / 2);
    flux_.Init(pitch_.GetSampleRate(), pitch_.GetSmallSize(), hop_);
    // History at least a hop longer than the look-back keeps the slot count above the look-back
    // even after both divisions round down. At the default hop the confidence reach is about 3.2
    // hops, rounded to 3.
    lattice_.Init(static_cast<int>(historySamples / hop_), static_cast<int>(lookbackSamples / hop_),
                  RoundToInt32(kConfidenceReachInWindows * static_cast<float>(windowLength) /
                               static_cast<float>(hop_)));
}

void PitchStreaming::Analyze(const float* const* in, unsigned count, unsigned offset) {
    const kivaccelerate::DenormalGuard guard;
    input_.Push(in, count, offset, [this](std::span<const float> window) { AnalyzeWindow(window); });
}

void PitchStreaming::AnalyzeWindow(std::span<const float> window) {
    const float* const samples = window.data();
    const auto length = static_cast<unsigned>(window.size());
    PitchLattice::Candidates candidates;
    pitch_.DetectPitch({.data = &samples, .ringLength = length, .centre = length / 2}, candidates);
    // DetectPitch() must come first: the flux reads the spectrum that it leaves behind.
    lattice_.Add(candidates, flux_.Next(pitch_.GetSmallSpectrum()));
}

float PitchStreaming::GetPitchAt(std::int64_t position, float* confidenceOut) const {
    // Division truncates towards zero, so a negative position would give a negative fraction. With
    // a hop of 128, position 320 is hop 2 and fraction 0.5.
    position = std::max<std::int64_t>(position, 0);
    const PitchCandidate pitch =
        lattice_.Lookup(position / hop_, static_cast<double>(position % hop_) / hop_);
    if (confidenceOut) *confidenceOut = pitch.confidence;
    return pitch.frequency;
}

}  // namespace dsp::stretch::dezido
