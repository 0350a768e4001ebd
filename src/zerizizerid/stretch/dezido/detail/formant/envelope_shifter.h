#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/stretch/dezido/detail/formant/spectral_envelope.h>
#include <zerizizerid/stretch/dezido/detail/pitch/whitened_autocorrelation.h>

#include <span>
#include <vector>

namespace dsp::stretch::dezido {

struct FormantSettings {
    /// The factor, above 0, by which the formants move up in frequency.
    float ratio = 1;

    /// How smooth the envelope is, from 0.5 to 4.
    float smoothing = 1;

    /// Scales the gains' distance from 1, from 0 to 2.
    float amount = 1;

    /// Whether the gains are scaled to keep the level, with a time constant of 50 ms.
    bool normalizeGain = true;
};

/// Moves the envelope of successive spectra along frequency, and leaves their harmonics in place.
/// Only Init() allocates.
class EnvelopeShifter {
public:
    /// For spectra of `fftSize` samples that usually lie `hop` samples apart.
    void Init(unsigned channels, float sampleRate, int fftSize, unsigned hop);

    /// Forgets the periods and gains of earlier spectra.
    void Reset();

    /// Corrects the next interleaved spectrum of a channel, `hop` samples after its last. `out` may be `in`.
    /// Its bins below 0.8 times the fundamental are not written.
    void Process(unsigned channel, const float* in, unsigned hop, const FormantSettings& settings,
                 float* out);

private:
    using Floats = kivaccelerate::AlignedVector<float>;

    struct Channel {
        int previousLag = 0;
        float levelGain = 1;
        Floats smoothGains;
    };

    float FindFundamental(float totalPower, int& previousLag);
    void MeasureEnvelope(float fundamentalHz, const FormantSettings& settings);
    void ComputeGains(const FormantSettings& settings);
    void NormalizeGains(float totalPower, float& levelGain);

    float sampleRate_ = 0;
    float fftSize_ = 0;
    float levelCoefficient_ = 0;
    WhitenedAutocorrelation autocorrelation_;
    SpectralEnvelope smoother_;
    Floats power_;
    Floats envelope_;
    Floats gains_;
    std::vector<Channel> channels_;
};

}  // namespace dsp::stretch::dezido
