#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/internal/float_fft.h>

#include <complex>
#include <span>

namespace dsp::stretch::zavor {

/// Moves the spectral envelope of one channel, spectrum by spectrum, and leaves its harmonics in place.
class EnvelopeWarper {
public:
    /// For transforms of `fftSize` points that follow each other by `hop` frames.
    EnvelopeWarper(float sampleRate, int fftSize, int hop);

    /// Scales the envelope's frequencies by `ratio`. With `glide` the fundamental follows on from the last
    /// one.
    void ProcessFrame(std::span<std::complex<float>> spectrum, float ratio, bool glide);

private:
    void MeasureRipple();
    int FindRipplePeak() const;
    void TrackFundamental(bool glide);
    void LifterEnvelope(float ratio);
    void SmoothPower(float ratio);
    void BlendLowEnd();
    void ComputeCorrection(float ratio);
    void NormalizeCorrection();

    /// Turns a fundamental in hertz into the bin of its ripple, and the reverse.
    float RippleReciprocal(float value) const;
    float SmoothingFor(float seconds) const;

    float sampleRate_;
    int fftSize_;
    int hop_;
    FloatFFT rippleFft_;

    /// Harmonics ripple the power spectrum; `ripple_` is the transform of its lower half.
    kivaccelerate::AlignedVector<float> power_, ripple_, smoothedRipple_, liftered_, envelope_;
    kivaccelerate::AlignedVector<float> correction_, smoothedCorrection_;
    float fundamentalHz_;
    float gain_ = 1;
};

}  // namespace dsp::stretch::zavor
