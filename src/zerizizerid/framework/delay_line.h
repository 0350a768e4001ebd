#pragma once

#include <kivcore/export.h>
#include <kivcore/ref_counted.h>
#include <kivcore/small_block_allocator.h>

#include <boost/core/noncopyable.hpp>

namespace dsp::utility {
class DelayLine;
}

namespace dsp::detail {
/// DelayLine::ProcessInPlace() for the library's processors that run the line as a stage of their own: their
/// signal, admitted already, is delayed as it is, however loud.
void ProcessAdmitted(utility::DelayLine& line, unsigned numSamples, float* samples);
}  // namespace dsp::detail

namespace dsp::utility {

/// Delays one channel by a whole number of samples, 0 to begin with.
///
/// The delay may change between blocks: the history is kept and the output jumps, with no fade. Only
/// the constructor allocates. One thread at a time.
class ZERIZIZERID_API DelayLine : public kivcore::utility::RefCountedObject, private boost::noncopyable {
public:
    /// `sampleRate` is in Hz, from 1 Hz to 768 kHz: another is taken as 44.1 kHz. The longest delay is
    /// `maxDelayMs`, rounded up to a whole sample, and at most 2^24 samples.
    DelayLine(float sampleRate, float maxDelayMs);
    ~DelayLine() override;

    float GetSampleRate() const { return sampleRate_; }
    float GetDelayMillis() const { return delayMs_; }
    unsigned GetDelaySamples() const { return delaySamples_; }

    /// Limited to between 0 and the maximum, and applied to the nearest sample.
    void SetDelayMillis(float ms);

    /// Limited to the longest delay.
    void SetDelaySamples(unsigned samples);

    /// A NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence.
    void ProcessInPlace(unsigned numSamples, float* samples);

    /// Silences the whole history and keeps the delay.
    void Reset();

private:
    friend void dsp::detail::ProcessAdmitted(DelayLine&, unsigned, float*);

    unsigned LongestDelay() const { return longestDelay_; }

    /// Delays `samples` in place, taking them into the ring through `admit(count, from, to)`.
    template <class Admit>
    void RunRing(unsigned numSamples, float* samples, Admit admit);
    void UpdateReadIndex();

    float sampleRate_;
    float maxDelayMs_;
    unsigned longestDelay_;
    kivcore::utility::SmallBlockAllocator::vector<float> ring_;
    float delayMs_ = 0;
    unsigned delaySamples_ = 0;
    unsigned writeIndex_ = 0;
    unsigned readIndex_ = 0;
};

}  // namespace dsp::utility
