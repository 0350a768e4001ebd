#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <zerizizerid/buffering/ring_buffer.h>
#include <zerizizerid/fft/fft_window.h>
#include <zerizizerid/fft/ipp_fft.h>
#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/framework/dsp_process.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <limits>
#include <vector>

namespace dsp {

/// The base of the clip processes that work on short-time spectra; override OnSpectrum().
///
/// The input is cut into frames of N samples that advance by twice the hop H. Of each processed frame the H
/// samples from position P (the prefill) are used as they are, and the H on either side are cross-faded with
/// the neighbouring frames. The output lags by exactly N samples, and `out` may be `in`. A NaN, an infinity
/// or a sample beyond 2^20 in magnitude counts as silence.
///
/// Construct or Init(), then Resume(), then Process() for each block. Start() and Flush() do nothing: a
/// second run needs Resume(), and the last N samples come out only when N more go in. Init(), copying and the
/// first Resume() after Init() allocate. A copy shares nothing with its source. One thread at a time.
class ZERIZIZERID_API OverlapSave : public DSPProcess {
public:
    /// The shapes of GetFFTWindow().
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

    /// Does nothing until Init().
    OverlapSave() = default;
    OverlapSave(int fftSize, int channels, int prefill, int hop, FFTWindowType type);

    /// Sets up for a power-of-two `fftSize`; below 4, Resume() and Process() do nothing.
    ///
    /// The hop is reduced until H <= P and P + 2H <= N. If that leaves none, both become N/4.
    void Init(int fftSize, int channels, int prefill, int hop, FFTWindowType type);

    /// Only notes the stream's channel count: a stream of fewer channels than the object has is not
    /// processed.
    void SetIOConfig(int numChannels, float sampleRate) override;

    /// Processes every configured channel; `channels` is ignored. Calls Resume() first when none has run
    /// since Init(). Does nothing while SetIOConfig() has announced fewer channels than the object has.
    void Process(float** in, float** out, int channels, int frames) override;

    /// For an object with one channel. With any other number of channels the call is ignored, and leaves
    /// `out` and the stream as they were.
    void Process(float* in, float* out, int frames);

    /// N, in samples.
    int GetLatency() const override { return fftSize_; }

    virtual void Suspend() {}

    /// Starts a run from silence. An override must call this one.
    virtual void Resume();

    void SetSampleRate(int) {}

protected:
    /// Fills both windows, at the first Resume() after Init(). By default the synthesis window is the
    /// reciprocal of the analysis window over N, so that an unchanged spectrum gives back its frame.
    virtual void ComputeWindow();

    /// Turns one frame of every channel into its processed form, in place, by way of OnSpectrum(). With
    /// `subtract` the frame becomes what the processing removed. `channels` and `length` are ignored.
    virtual void OnAudio(float** frames, int channels, int length, bool subtract);

    /// Changes the N/2 + 1 bins of each channel in place. The default is a low-pass: it clears the bins
    /// above `bins` / 8.
    virtual void OnSpectrum(float** re, float** im, int channels, int bins);

    /// Gains on the spectrum before and after OnSpectrum(); both start at 1.
    void SetScaler(float forward, float inverse);

    int fftSize_ = 0;
    int numChannels_ = 0;
    int pairedChannels_ = 0;  ///< The channel count rounded up to even: two channels share a transform.
    int prefill_ = 0;
    int hop_ = 0;
    FFTWindowType windowType_ = kBlackmanHarris;
    bool firstFrame_ = true;  ///< Until the first frame of a run has been through OnAudio().
    kivaccelerate::AlignedVector<float> analysisWindow_;
    kivaccelerate::AlignedVector<float> synthesisWindow_;

private:
    /// A transform whose copies plan for themselves and leave their source its plan.
    struct CopyableFFT {
        CopyableFFT() = default;
        CopyableFFT(const CopyableFFT& other) : plan(other.plan.GetSize()) {}
        CopyableFFT& operator=(const CopyableFFT& other) {
            plan.Init(other.plan.GetSize());
            return *this;
        }

        IppFFT32 plan;
    };

    void SetGeometry(int prefill, int hop);
    void ComputeFades();
    void ProcessFrame();
    void CrossFadeIntoOverlap();
    void AnalyzePair(float** frames, int channel);
    void SynthesizePair(float** frames, int channel, bool subtract);
    void ScalePair(float gain);

    int streamChannels_ = std::numeric_limits<int>::max();  ///< Unknown until SetIOConfig().
    bool windowsReady_ = false;
    float forwardScale_ = 1.0f;
    float inverseScale_ = 1.0f;
    CopyableFFT fft_;
    kivaccelerate::AlignedVector<float> fadeIn_, fadeOut_;
    kivaccelerate::AlignedVector<float> pairRe_, pairIm_;
    DataTail frameBuffers_, overlapBuffers_;
    DataTail spectrumRe_, spectrumIm_;
    RingBuffer inputRing_, outputRing_;
    detail::OrdinaryInput ordinary_;  ///< Of one piece of 2H frames.
    std::vector<float*> inputCursors_, outputCursors_;
};

}  // namespace dsp
