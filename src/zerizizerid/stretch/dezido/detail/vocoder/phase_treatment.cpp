/*
 * Runs the phase steps of one frame in a fixed order on all channels, each step building on the
 * synthesis phases left by the one before. At the end it stores the input phases and the
 * magnitudes, from which the next frame is propagated, so no frame may be left out.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/phase_treatment.h>

#include <zerizizerid/stretch/dezido/detail/vocoder/phase_propagation.h>

#include <algorithm>

namespace dsp::stretch::dezido {

void PhaseTreatment::Init(const FrameGeometry& geometry, const NominalHops& hops, BandInput& splitter,
                          FrameAnalyzer& analyzer) {
    scratch_.resize(geometry.numBins);
    channels_.Init(geometry);
    resetter_.Init(geometry);
    // The harmonic and noise steps stay without Init() for a single band, and Process() must skip
    // them on the same condition.
    if (geometry.IsSingleBand()) return;
    harmonics_.Init(geometry, hops);
    noise_.Init(geometry, hops.synthesisHop, splitter, analyzer);
}

void PhaseTreatment::Process(const Frame& frame, const VocoderControls& controls, const Cues& cues,
                             std::span<ChannelSpectrum> spectra) {
    const bool isMultiband = !frame.geometry.IsSingleBand();
    if (!frame.isFirst)
        for (ChannelSpectrum& spectrum : spectra) PropagatePhases(frame, spectrum, scratch_);
    if (isMultiband) harmonics_.Process(frame, controls.harmonicLock, cues.pitch, cues.transients, spectra);
    if (!frame.isFirst)
        for (ChannelSpectrum& spectrum : spectra)
            LockRegionsToPeaks(frame, controls.peakThresholdDivisor, spectrum);
    channels_.Process(controls.channelCoherence, spectra);
    if (isMultiband) noise_.Process(frame, controls.noiseAmount, channels_, spectra);
    // Comes last so that no other step disturbs the phases it restores.
    resetter_.Process(frame, cues.onsets, spectra);

    for (ChannelSpectrum& spectrum : spectra) {
        std::ranges::copy(spectrum.phase, spectrum.prevPhase.begin());
        // These magnitudes include the gains that the noise step applied.
        std::ranges::copy(spectrum.magnitude, spectrum.prevMagnitude.begin());
    }
}

}  // namespace dsp::stretch::dezido
