#pragma once

#include <zerizizerid/stretch/dezido/detail/mono_window.h>
#include <zerizizerid/stretch/dezido/detail/pitch/band_flux.h>
#include <zerizizerid/stretch/dezido/detail/pitch/pitch.h>
#include <zerizizerid/stretch/dezido/detail/pitch/pitch_lattice.h>

#include <cstdint>

namespace dsp::stretch::dezido {

/// Follows the pitch of a stream: it lists candidates every hop, and picks a smooth track through them.
///
///     tracker.GetAnalyzer().Init(sampleRate, minLag, maxLag, hop);
///     tracker.Init(channels, lookbackSamples, historySamples, hop);
///     tracker.Analyze(in, frames, 0);                  // For each block.
///     hz = tracker.GetPitchAt(position, &confidence);  // At any time.
///
/// The track is decided up to half the analyser's window length plus the look-back before the end of the
/// input, to within a hop, and does not depend on how the input is split into blocks. Only the two Init()
/// calls allocate. One thread at a time.
class PitchStreaming {
public:
    /// The `hop` that stands for a 32nd of the analyser's window length.
    static constexpr unsigned kDefaultHop = 0xFFFFFFFF;

    /// To be initialised before Init(), which switches its harmonic refinement on.
    Pitch& GetAnalyzer() { return pitch_; }

    /// Starts a stream of at least one channel. A hop is decided once `lookbackSamples` more have been
    /// analysed. `historySamples`, at least a hop more than that, are held back from the newest analysis.
    void Init(unsigned channels, unsigned lookbackSamples, unsigned historySamples, unsigned hop);

    /// Takes any number of frames from in[c] + offset. The sum of the first two channels is analysed.
    void Analyze(const float* const* in, unsigned count, unsigned offset);

    /// The frequency in Hz at a position counted from the start of the stream, on a straight line between
    /// hops. `confidenceOut`, unless null, receives the confidence from 0 to 1; it is 0 in silence.
    ///
    /// Any position is safe. One before the history reads its oldest hop. One beyond what is decided reads
    /// the first estimate of the stream's first hop, whose confidence is low, and before there is one, 0 Hz.
    float GetPitchAt(std::int64_t position, float* confidenceOut) const;

private:
    void AnalyzeWindow(std::span<const float> window);

    Pitch pitch_;
    unsigned hop_ = 0;
    MonoWindow input_;
    BandFlux flux_;
    PitchLattice lattice_;
};

}  // namespace dsp::stretch::dezido
