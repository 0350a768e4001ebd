#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/internal/float_fft.h>

#include <optional>
#include <span>

namespace dsp::stretch::dezido {

/// The autocorrelation of a frame after most of its spectral envelope has been divided out, so that the
/// peaks tell of the period and not of the formants.
///
/// Only Init() allocates. It keeps nothing from one frame to the next.
class WhitenedAutocorrelation {
public:
    /// The span of a raised-cosine edge of the pass band.
    struct Slope {
        float fromHz;
        float toHz;
    };

    /// What becomes of the envelope where the lag window's side lobes make it negative.
    enum class NegativeEnvelope { kZeroed, kRectified };

    struct Setup {
        float sampleRate;
        int fftSize;
        int envelopeLags;  ///< The envelope is the spectrum of this many lags under a raised cosine.
        NegativeEnvelope negativeEnvelope;
        std::optional<Slope> rise;  ///< Without one, the pass band starts at 0 Hz.
        Slope fall;
    };

    void Init(const Setup& setup);

    /// From the fftSize / 2 + 1 bins of a power spectrum to fftSize lags, valid until the next call.
    /// Components far weaker than `frameEnergy`, a sum of squared samples, are not raised.
    std::span<const float> Compute(std::span<const float> power, float frameEnergy);

    /// The same without whitening or band limits.
    std::span<const float> ComputePlain(std::span<const float> power);

private:
    using Floats = kivaccelerate::AlignedVector<float>;

    void BuildLagWindow();
    void BuildPassBand();
    void MeasureEnvelope(std::span<const float> power);

    Setup setup_{};
    FloatFFT fft_;
    Floats lagWindow_;
    Floats passBand_;  ///< Ends with the last bin that passes.
    Floats weights_;   ///< For the bins of the pass band: the envelope, then the whitened power.
    Floats spectrum_;
    Floats lags_;
};

}  // namespace dsp::stretch::dezido
