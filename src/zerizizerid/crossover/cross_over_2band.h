#pragma once

#include <kivcore/export.h>
#include <kivcore/small_block_allocator.h>
#include <zerizizerid/filters/iir_filter.h>
#include <zerizizerid/framework/data_tail.h>

#include <memory>
#include <vector>

namespace dsp::crossover {
class CrossOver2Band;
}

namespace dsp::detail {
/// CrossOver2Band::Process() for the processors that run the split as a stage of their own: their signal,
/// admitted already, is split as it is, however loud.
void ProcessAdmitted(crossover::CrossOver2Band& splitter, const float* const* input, unsigned numFrames,
                     float* const* low, float* const* high, float* const* highDirect);
}  // namespace dsp::detail

namespace dsp::crossover {

/// Splits each channel into a low and a high band that add up to the input, GetLatency() frames late.
///
/// The low band is a fourth-order Linkwitz-Riley low-pass. The high band is the input, held back by a
/// compensation delay, minus the low band; it is not a Linkwitz-Riley high-pass, and may rise above 0 dB.
/// Further delays before the filter and behind both bands let a chain of splits line its bands up.
///
/// Call SetCutoff() or SetCoefficients(), then Process() for each block. Any setter may come between blocks.
/// Its `clearHistory` silences the delays that it sizes; only Reset() clears the filters. Nothing allocates
/// after construction while the delays stay within 100 ms.
///
/// One thread at a time. A copy has delays of its own, but shares the filters and their state.
class ZERIZIZERID_API CrossOver2Band {
public:
    /// A maximum block size of 0 counts as 1. It runs 1 Hz to 768 kHz, 1 to 1024 channels and maxima up to
    /// 2^20 frames, 2^26 samples over all channels; of a format beyond those it takes 44.1 kHz, no channels
    /// or a maximum of 0 in their place.
    CrossOver2Band(unsigned numChannels, float sampleRate, unsigned maxBlockSize);
    CrossOver2Band(const CrossOver2Band&) = default;
    CrossOver2Band& operator=(const CrossOver2Band&) = default;
    virtual ~CrossOver2Band();

    /// Designs the low-pass at `cutoff` Hz, at most 0.499 of the rate; one that is not positive acts as 20.
    ///
    /// The compensation delay follows IIRFilter::GetGroupDelay() at `alignFrequency` Hz, and so falls well
    /// short of the true group delay at low cutoffs.
    void SetCutoff(float cutoff, float alignFrequency, bool clearHistory);

    /// Loads two sections of b0, b1, b2, a0, a1, a2, and all three delays in frames. The call is ignored
    /// unless there are 12 coefficients.
    void SetCoefficients(const kivcore::utility::SmallBlockAllocator::vector<double>& coefficients,
                         const unsigned& compensationDelay, const unsigned& outputLatency,
                         const unsigned& inputLatency, bool clearHistory);

    /// Each delay, here and in SetCoefficients(), is at most 2^20 frames: a longer one is taken as that.
    void SetAdditionalInputLatency(unsigned latency, bool clearHistory);
    void SetAdditionalOutputLatency(unsigned latency, bool clearHistory);

    /// The sum of the three delays, in frames.
    unsigned GetLatency() const;

    /// The linear gain of each band at `frequency` Hz. The high band's takes the two sections as identical.
    float GetFrequencyResponseLP(float frequency) const;
    float GetFrequencyResponseHP(float frequency);

    /// Returns to silence and keeps the settings.
    void Reset();

    /// Splits a block longer than `maxBlockSize`, or than 64 frames where that is more, in pieces, with the
    /// output of the same stream in short blocks. An object that was never configured writes nothing.
    ///
    /// `highDirect` is the high band without the output latency. It and `high` may be null, and any output
    /// may be `input`. A NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence.
    void Process(const float* const* input, unsigned numFrames, float* const* low, float* const* high,
                 float* const* highDirect);

private:
    friend void dsp::detail::ProcessAdmitted(CrossOver2Band&, const float* const*, unsigned, float* const*,
                                             float* const*, float* const*);

    /// Process(), with `takeIn(first, frames)` bringing each piece of the input into the history.
    template <class TakeIn>
    void Split(unsigned numFrames, float* const* low, float* const* high, float* const* highDirect,
               TakeIn takeIn);
    void LoadFilters(const double* coefficients);
    void SetDelay(DataTailT<float>& history, unsigned frames, bool clearHistory) const;
    double RadiansPerSample(float hz) const;
    void SplitChannel(unsigned channel, unsigned numFrames);

    unsigned numChannels_;
    unsigned maxBlockSize_;
    unsigned compensationDelay_ = 0;
    unsigned additionalInputLatency_ = 0;
    float sampleRate_;
    std::vector<std::shared_ptr<IIRFilter>> filters_;
    DataTailT<float> inputHistory_;  ///< Has no channels until the object is configured.
    DataTailT<float> lowHistory_;
    DataTailT<float> highHistory_;
};

}  // namespace dsp::crossover
