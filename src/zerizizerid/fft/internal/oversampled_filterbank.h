#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/internal/float_fft.h>

#include <span>
#include <vector>

namespace dsp::filters {

/// Short-time Fourier analysis and synthesis of several channels.
///
/// Every H samples a frame of the last W is windowed, padded with zeros to N and transformed. A spectrum
/// is N + 2 floats: bins 0 to N/2 as (real, imaginary) pairs. Synthesis of unchanged spectra returns the
/// input W - H samples late, provided that the products of the two windows overlap to a constant.
///
/// Call Init() and SetMode() in either order; only they allocate. One thread at a time.
class OversampledFilterbank {
public:
    /// Window shapes. One of 0 or more is the alpha of a Kaiser-Bessel-derived window, for an even W.
    static constexpr float kHann = -1.0f;
    static constexpr float kBlackman = -2.0f;

    /// A Hann-windowed sinc for analysis and a Kaiser window for synthesis, as for any other negative shape.
    static constexpr float kSinc = -3.0f;

    /// The window length that stands for N.
    static constexpr unsigned kWholeFFTSize = 0xFFFFFFFF;

    virtual ~OversampledFilterbank() = default;

    /// Clears the histories. The filter bank takes blocks of any size, whatever `maxBlockSize` says.
    virtual void SetMode(int numChannels, int sampleRate, int maxBlockSize);
    virtual void Reset();

    /// A hook for derived filter banks; does nothing.
    virtual void Update() {}

    /// Needs 1 <= H <= W <= N, N being a power of two. Clears the histories, and returns the synthesis
    /// scale 2H/W.
    float Init(unsigned fftSize, unsigned hopSize, float windowShape, unsigned windowLength = kWholeFFTSize);

    /// Turns `frames` samples, a multiple of H, into `frames` / H consecutive spectra for each channel.
    /// The offsets, in floats, apply to every channel.
    void Analyze(const float* const* in, int frames, float* const* spectra, int inOffset = 0,
                 int spectraOffset = 0);

    /// The reverse of Analyze().
    void Synthesize(float* const* out, int frames, const float* const* spectra, int outOffset = 0,
                    int spectraOffset = 0);

    /// W - H, in samples.
    int GetLatency() const { return windowLength_ - hopSize_; }

    int GetFFTSize() const { return fftSize_; }
    int GetHopSize() const { return hopSize_; }
    int GetMaxBlockSize() const { return maxBlockSize_; }

    /// The edges of each of the N/2 + 1 bins, in Hz.
    std::span<const float> GetLowerBandEdges() const { return lowerBandEdges_; }
    std::span<const float> GetUpperBandEdges() const { return upperBandEdges_; }

private:
    using Samples = kivaccelerate::AlignedVector<float>;

    float SynthesisScale() const;
    void SizeHistories();
    void ComputeBandEdges();
    void NormalizeWindows();
    void AnalyzeChannel(const float* in, int frames, float* spectra, Samples& history);
    void SynthesizeChannel(float* out, int frames, const float* spectra, Samples& pending);
    int SpectrumFloats() const { return fftSize_ + 2; }

    int numChannels_ = 0;
    int sampleRate_ = 0;
    int maxBlockSize_ = 0;
    int fftSize_ = 0;
    int windowLength_ = 0;
    int hopSize_ = 0;
    FloatFFT fft_;
    Samples frame_;
    Samples analysisWindow_, synthesisWindow_;
    std::vector<float> lowerBandEdges_, upperBandEdges_;
    std::vector<Samples> inputHistories_, pendingOutputs_;
};

}  // namespace dsp::filters
