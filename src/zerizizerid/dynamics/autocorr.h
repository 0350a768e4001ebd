#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/fft.h>
#include <kivcore/export.h>

#include <optional>

namespace dsp {

/// Correlates blocks of samples by FFT.
///
/// Call SetMode(), then any Get operation; a result depends only on the arguments of its call. Only SetMode()
/// and copying allocate. One thread at a time.
///
/// In every operation `len` is at most the configured length, which is its default, and `maxLag` is at most
/// the configured number of lags. `applyWindow` weights the block by a Hann window of peak 2, but only if it
/// has the full length.
class ZERIZIZERID_API Autocorr {
public:
    /// As a length or a lag, stands for that argument's default.
    static constexpr unsigned kDefault = 0xFFFFFFFF;

    Autocorr();
    Autocorr(const Autocorr& other);
    Autocorr& operator=(const Autocorr& other);
    virtual ~Autocorr();

    /// `numLags` defaults to `maxLen`. The transform size N is the smallest power of two, from 8 up, that
    /// holds their sum. GetCrosscorr() needs `crossCorrelation`.
    void SetMode(unsigned maxLen, unsigned numLags, bool crossCorrelation);

    unsigned GetMaxLen() const { return static_cast<unsigned>(window_.size()); }

    /// Does nothing: SetMode() makes all the room that is needed.
    void ReserveMemory(unsigned size);

    /// r[m] = N / 2 times the sum of x[n] * x[n + m], for m from 0 to `maxLag`. That is at most N / 2, and
    /// defaults to `len` - 1.
    void GetAutocorr(const float* x, float* r, unsigned maxLag, unsigned len, bool applyWindow);

    /// GetAutocorr() with the magnitude spectrum in place of the power spectrum, which sharpens the peaks.
    void GetSqrtAutocorr(const float* x, float* r, unsigned maxLag, unsigned len, bool applyWindow);

    /// out[maxLag + m] = the sum of x[n + m] * y[n], for m from -maxLag to maxLag, so a peak at a positive m
    /// means that x lags y. `maxLag` defaults to `len` / 2 - 1. `weightSpectrum` reduces the magnitude of
    /// each bin of the cross spectrum to its square root.
    void GetCrosscorr(const float* x, const float* y, float* out, unsigned maxLag, unsigned len,
                      bool applyWindow, bool weightSpectrum);

private:
    using Floats = kivaccelerate::AlignedVector<float>;

    unsigned LengthOrDefault(unsigned len) const { return len == kDefault ? GetMaxLen() : len; }
    std::size_t NumBins() const { return frame_.size() / 2 + 1; }
    void BuildWindow(unsigned length);
    void BuildTwiddles(std::size_t intervals);
    void LoadFrame(const float* x, unsigned len, bool applyWindow);
    const std::complex<float>* SpectrumOf(const float* x, unsigned len, bool applyWindow);
    double FoldBins();
    void CosineTransformBins(float* r, unsigned maxLag, unsigned len);

    std::optional<kivaccelerate::transform::RealFFT<float>> fft_;
    std::optional<kivaccelerate::transform::RealFFT<float>> halfFft_;
    Floats frame_;
    Floats window_;
    Floats spectrum_;
    Floats crossSpectrum_;
    Floats sinTable_;
    Floats cosTable_;
};

}  // namespace dsp
