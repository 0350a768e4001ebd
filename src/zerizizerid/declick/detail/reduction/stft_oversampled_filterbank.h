#pragma once

#include <zerizizerid/fft/internal/oversampled_filterbank.h>
#include <zerizizerid/framework/audio_processor.h>

namespace dsp::clickreduction {

/// Short-time Fourier analysis and synthesis under Hann windows as long as the transform.
///
/// A spectrum is N + 2 floats: bins 0 to N/2 as (real, imaginary) pairs. With N = 4H, untouched spectra give
/// the input back N - H samples late. It is not run through Process(). Only Init() allocates.
class STFTOversampledFilterbank : public AudioProcessor {
public:
    /// `fftSize` is N, a power of two, and `hop` is H, which divides it. Starts from silence.
    void Init(int channels, int sampleRate, int maxBlockSize, int fftSize, int hop) {
        AudioProcessor::SetMode(channels, sampleRate, maxBlockSize);
        bank_.Init(fftSize, hop, filters::OversampledFilterbank::kHann);
        bank_.SetMode(channels, sampleRate, maxBlockSize);
    }

    /// Turns `frames` samples, a multiple of H, into `frames` / H consecutive spectra for each channel. The
    /// offsets are in floats.
    void Analyze(const float* const* in, int frames, float* const* spectra, int inOffset, int spectraOffset) {
        bank_.Analyze(in, frames, spectra, inOffset, spectraOffset);
    }

    /// The reverse of Analyze().
    void Synthesize(float* const* out, int frames, const float* const* spectra, int outOffset,
                    int spectraOffset) {
        bank_.Synthesize(out, frames, spectra, outOffset, spectraOffset);
    }

    void Reset() override { bank_.Reset(); }

private:
    filters::OversampledFilterbank bank_;
};

}  // namespace dsp::clickreduction
