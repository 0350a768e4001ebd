#pragma once

#include <zerizizerid/stretch/dezido/detail/formant/spectral_envelope.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/controls.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>

#include <vector>

namespace dsp::stretch::dezido {

/// Moves the envelope of the vocoder's magnitudes along frequency, at an unchanged energy. What lies below
/// 400 Hz keeps its level. Only Init() allocates.
class FormantCorrection {
public:
    void Init(const FrameGeometry& geometry);

    /// Does nothing unless the controls ask for a change.
    void Process(const Frame& frame, const VocoderControls& controls, int channel, BinValues& magnitude);

private:
    void MeasureEnvelope(const FrameGeometry& geometry, const VocoderControls& controls,
                         const BinValues& magnitude);
    void ComputeGains(const VocoderControls& controls);
    void KeepEnergy(const BinValues& magnitude);

    SpectralEnvelope smoother_;
    BinValues envelopeDb_;
    BinValues gains_;
    std::vector<BinValues> smoothedGains_;
};

}  // namespace dsp::stretch::dezido
