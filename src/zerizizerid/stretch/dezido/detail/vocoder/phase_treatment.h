#pragma once

#include <zerizizerid/stretch/dezido/detail/vocoder/channel_aligner.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/controls.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/harmonic_aligner.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/noise_phases.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/phase_resetter.h>

#include <span>

namespace dsp::stretch::dezido {

/// Derives the synthesis phases of a frame from its analysis and from the frame before. The single-band modes
/// do without the harmonic alignment and the noise phases. Only Init() allocates.
class PhaseTreatment {
public:
    /// What is known about the input besides its spectra.
    struct Cues {
        const PitchStreaming* pitch;
        const TransientLookAhead& transients;
        const BarkSpectrum& onsets;
    };

    /// `splitter` and `analyzer` are borrowed for the call, to analyse noise with.
    void Init(const FrameGeometry& geometry, const NominalHops& hops, BandInput& splitter,
              FrameAnalyzer& analyzer);

    /// Also raises the magnitudes of what it has made noisy, and keeps the analysis for the next frame.
    void Process(const Frame& frame, const VocoderControls& controls, const Cues& cues,
                 std::span<ChannelSpectrum> spectra);

private:
    BinValues scratch_;
    HarmonicAligner harmonics_;
    ChannelAligner channels_;
    NoisePhases noise_;
    PhaseResetter resetter_;
};

}  // namespace dsp::stretch::dezido
