#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/internal/float_fft.h>

#include <limits>
#include <span>

namespace dsp::stretch::dezido {

/// Smooths a spectrum, of powers or of decibels, into its envelope.
///
/// Eight zero-phase one-pole passes along frequency do the work. Below 4 Hz a liftered copy of the spectrum
/// takes their place, and fades out up to 9 Hz. Only Init() allocates; nothing is kept between spectra.
class SpectralEnvelope {
public:
    /// For spectra of fftSize / 2 + 1 bins, whose first `coarseSize` are liftered. Both are powers of two,
    /// the second from 4 to fftSize / 2.
    void Init(float sampleRate, int fftSize, int coarseSize);

    /// Replaces `bins` by their envelope. `coefficient`, from 0 to 1, is that of the one-pole smoother. The
    /// lifter keeps `lifterLength` (at least 2) terms, the last two of them in part, and its result is raised
    /// to `lifterFloor`.
    void Smooth(std::span<float> bins, float coefficient, int lifterLength,
                float lifterFloor = -std::numeric_limits<float>::infinity());

private:
    void Lifter(std::span<const float> bins, int length, float floor);
    void BlendLowEnd(std::span<float> bins) const;

    FloatFFT fft_;
    kivaccelerate::AlignedVector<float> cepstrum_;
    kivaccelerate::AlignedVector<float> liftered_;
    int blendStart_ = 0;
    int blendEnd_ = 0;
};

}  // namespace dsp::stretch::dezido
