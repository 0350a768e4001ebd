#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <zerizizerid/fft/fft_window.h>
#include <zerizizerid/fft/ipp_fft.h>

#include <span>

namespace dsp {

/// Measures the spectrum and the fundamental of blocks of N samples.
///
/// Every spectrum is N/2 levels, from 0 Hz in steps of the sample rate over N. A full-scale sine on a bin
/// reads 0 dB (0.12 and 0.17 dB less with the two Kaiser windows), and no level is below -300 dB. Only the
/// constructor allocates. One thread at a time.
class ZERIZIZERID_API FrequencyAnalysisWorker {
public:
    /// Any other value acts as kTriangular.
    enum FFTWindowType : int {
        kTriangular = fftwindow::kTriangular,
        kHann = fftwindow::kHann,
        kHamming = fftwindow::kHamming,
        kBlackman = fftwindow::kBlackman,
        kWelch = fftwindow::kWelch,
        kBlackmanHarris = fftwindow::kBlackmanHarris,
        kKaiser140Db = fftwindow::kKaiser140Db,
        kKaiser180Db = fftwindow::kKaiser180Db,
    };

    /// `fftSize` is N, a power of two.
    FrequencyAnalysisWorker(int fftSize, FFTWindowType type, int sampleRate);

    int GetFFTSize() const { return static_cast<int>(window_.size()); }
    int GetAnalysisDataSetSize() const { return GetFFTSize() / 2; }
    int GetSampleRate() const { return sampleRate_; }
    FFTWindowType GetWindowType() const { return windowType_; }

    /// The flags for GetFFTWindow(), and in `offset` the factor that makes up for the window's loss.
    static void GetFlagsAndOffsetFromWindowType(FFTWindowType type, int& flags, double& offset);

    void Analyze(const float* in, float* outDb);

    /// Adds the power spectrum of one block to `accum`: N/2 values, which start at zero.
    void AnalyzeMultipleChunks_AddNextDataSet(const float* in, double* accum);

    /// The average of the `numChunks` blocks in `accum`; -300 dB throughout when there were none.
    void AnalyzeMultipleChunks_GetFinalData(const double* accum, int numChunks, float* outDb);

    /// Averages results of Analyze() in amplitude. Does nothing when `numSpectra` is below 1.
    void ComputeAnalysisAverage(float** spectraDb, int numSpectra, float* outDb);

    /// The fundamental in Hz, even where one of its first harmonics is stronger; 0 for silence.
    double FindOverallFrequency(const float* in);

private:
    using Doubles = kivaccelerate::AlignedVector<double>;

    void ApplyWindow(const float* in);
    void Transform(Doubles& re, Doubles& im);
    std::span<double> Amplitudes(const float* in);
    std::span<double> Scratch() { return {re_.data(), re_.size() / 2}; }

    FFTWindowType windowType_;
    int sampleRate_;
    double windowCorrection_ = 1.0;
    IppFFT fft_;
    Doubles window_;
    Doubles re_, im_;
    Doubles delayedRe_, delayedIm_;
};

}  // namespace dsp
