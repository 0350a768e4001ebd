#pragma once

#include <zerizizerid/stretch/dezido/detail/pitch/pitch_streaming.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/transient_look_ahead.h>

#include <span>
#include <vector>

namespace dsp::stretch::dezido {

/// The largest steps, in radians, by which a peak is pulled to the input's phases: for one that lies on a
/// harmonic, and for one that does not.
struct AlignmentTolerances {
    float harmonic;
    float inharmonic;
};

/// For the peaks of one band of MicroTransience, from 0 for the lowest. `pitched` (0 to 1) is how sure and
/// steady the pitch is, `microTransience` the band's score (1 for steady energy), and `strength` that of the
/// alignment.
AlignmentTolerances BandTolerances(unsigned band, float pitched, float microTransience, float strength);

/// Keeps the shape of a periodic waveform, which free propagation lets dissolve into a reverberant sound.
///
/// A whole number of periods away, the input has the very phases that the output wants. A peak returns to
/// them when the step is small enough, and larger steps are allowed the surer the pitch and the more
/// pulse-like the band. Only Init() allocates.
class HarmonicAligner {
public:
    void Init(const FrameGeometry& geometry, const NominalHops& hops);

    /// For every frame. `tracker` is asked for the pitch unless `harmonicLock` is 0, which only lets the
    /// state come to rest.
    void Process(const Frame& frame, float harmonicLock, const PitchStreaming* tracker,
                 const TransientLookAhead& transients, std::span<ChannelSpectrum> spectra);

private:
    /// For each bin, the steps that its region declined in the last two frames; 0 where it took them.
    struct Deviations {
        BinValues last;
        BinValues beforeLast;
    };

    void TrackPitch(const Frame& frame, const PitchStreaming* tracker);
    float PitchEvidence() const;
    void AlignChannel(const Frame& frame, float strength, const TransientLookAhead& transients, int channel,
                      ChannelSpectrum& spectrum);
    static float PeakTolerance(int bin, const AlignmentTolerances& tolerances, float fundamental,
                               float& estimate);
    static void AlignRegion(const SpectralPeak& peak, float slope, float tolerance, bool always,
                            Deviations& deviations, ChannelSpectrum& spectrum);

    MicroTransience::BandEdges bandEdges_{};
    std::vector<Deviations> deviations_;

    /// In samples; the history is a ring.
    float period_ = 0;
    std::vector<float> periodHistory_;
    std::size_t oldestPeriod_ = 0;
    float pitchConfidence_ = 0;

    /// From -0.75 for a steady pitch to 0.75 for a moving one.
    float instability_ = 0;

    /// By how many samples the input is ahead of the output, modulo the period.
    float phaseCarry_ = 0;
};

}  // namespace dsp::stretch::dezido
