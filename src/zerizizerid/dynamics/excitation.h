#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <zerizizerid/dynamics/autocorr.h>
#include <zerizizerid/dynamics/lpc_coeffs.h>
#include <zerizizerid/framework/data_tail.h>

#include <span>

namespace dsp {

class Excitation;

namespace detail {
/// Excitation::Process() for the library's processors that run the predictor as a stage of their own: their
/// signal, admitted already, is taken as it is.
void ProcessAdmitted(Excitation& predictor, const float* const* in, unsigned count, float* const* excitation,
                     float* const* pastResidual, float* const* futureResidual, float* const* delayedInput,
                     unsigned inOffset, unsigned outOffset, unsigned delayedOffset);
}  // namespace detail

/// Measures how unpredictable each sample is. It fits a linear predictor to the sample's surroundings, runs
/// it in both directions of time, and gives the harmonic mean of the two errors' magnitudes: small for steady
/// tones, large for a click or an onset that neither the past nor the future explains.
///
/// Call StartNewStream(), then SetMode(), then Process() for each block. Only SetMode() and copying allocate.
/// A copy continues exactly as its source would. One thread at a time.
class ZERIZIZERID_API Excitation {
public:
    Excitation();
    Excitation(const Excitation& other);
    Excitation& operator=(const Excitation& other);
    virtual ~Excitation();

    /// Clears the history. SetMode() must follow. A maximum block size of 0 counts as 1. It runs 1 Hz to 768
    /// kHz, 1 to 1024 channels and maxima up to 2^20 frames (2^26 samples over all channels), and refuses any
    /// other format, keeping the one it had; until it has one, Process() writes nothing.
    void StartNewStream(unsigned numChannels, float sampleRate, unsigned maxBlockSize);

    /// Fits a predictor of `order` to `windowTime` seconds, anew every `hopTime` seconds. A fit that stays
    /// ill-conditioned at lower orders gives 0 until the next one. The window lasts from 8 frames to 10 s,
    /// and the order runs from 2 to 1024. A NaN or an infinite time is refused, and leaves its length as it
    /// was.
    void SetMode(float windowTime, unsigned order, float hopTime);

    /// Reads `count` frames from `in` at `inOffset`, and writes as many to each output, GetLatency() frames
    /// late. A count beyond the maximum block size is taken in pieces of the maximum, or of 64 frames where
    /// that is more, with the output of the same stream in short blocks. All outputs but `excitation` may be
    /// null. The residuals are the prediction less the sample. `delayedInput` is written at `delayedOffset`,
    /// the others at `outOffset`.
    void Process(const float* const* in, unsigned count, float* const* excitation, float* const* pastResidual,
                 float* const* futureResidual, float* const* delayedInput, unsigned inOffset,
                 unsigned outOffset, unsigned delayedOffset);

    void Reset();

    /// In frames: the longer of window and order.
    unsigned GetLatency() const;

    /// The latency that these settings would give. Rate and time may come in either order.
    static unsigned GetLatencySafe(float sampleRate, float windowTime, unsigned order);

private:
    friend void detail::ProcessAdmitted(Excitation&, const float* const*, unsigned, float* const*,
                                        float* const*, float* const*, float* const*, unsigned, unsigned,
                                        unsigned);

    struct Outputs {
        float* const* excitation;
        float* const* pastResidual;
        float* const* futureResidual;
        std::size_t offset;
    };

    /// Process(), with `takeIn(first, frames)` bringing each piece of the input into the history.
    template <class TakeIn>
    void ProcessPieces(unsigned count, const Outputs& outputs, float* const* delayedInput,
                       unsigned delayedOffset, TakeIn takeIn);
    void ProcessPiece(std::size_t frames, const Outputs& outputs, float* const* delayedInput,
                      std::size_t delayedOffset);
    void Analyse(std::size_t frame);
    void FitPredictor(std::span<float> filter);
    void WriteResiduals(std::size_t first, std::size_t frames, const Outputs& outputs);
    const float* DelayedFrame(std::size_t channel, std::size_t frame) const;

    unsigned numChannels_ = 0;
    unsigned maxBlockSize_ = 0;
    float sampleRate_ = 0;
    unsigned order_ = 0;
    unsigned windowFrames_ = 0;
    std::size_t hopFrames_ = 0;
    std::size_t framesUntilAnalysis_ = 0;

    DataTail history_;  ///< Its tail is the past; the look-ahead and the new block follow.
    DataTail filters_;
    DataTail reversedFilters_;
    Autocorr autocorr_;
    LpcCoeffs lpc_;
    kivaccelerate::AlignedVector<float> lags_;
    kivaccelerate::AlignedVector<float> pastResidual_;
    kivaccelerate::AlignedVector<float> futureResidual_;
};

}  // namespace dsp
