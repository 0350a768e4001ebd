#pragma once

#include <kivcore/export.h>
#include <kivcore/ref_counted.h>
#include <kivcore/small_block_allocator.h>

namespace dsp::StereoWidener {

/// Delays one channel of a stereo pair against the other, then scales the side signal. Any other number of
/// channels passes untouched.
///
/// Ready once constructed, and without latency. Only construction, copying and a higher sample rate
/// allocate. One thread at a time.
class ZERIZIZERID_API StereoWidener : public kivcore::utility::RefCountedObject,
                                      public virtual kivcore::utility::RefCountedInterface {
public:
    /// `sampleRate` is in Hz.
    StereoWidener(float sampleRate, int channels);

    /// A change silences the delayed audio. It runs 1 Hz to 768 kHz and 1 to 1024 channels: each of these
    /// refuses a value beyond those and keeps its own, but takes a channel count of 0 or less as none; the
    /// constructor takes 44.1 kHz or no channels in its place.
    void SetSampleRate(float sampleRate);
    void SetChannelCount(int channels);

    /// Up to 15 ms delays channel 1, down to -15 ms channel 0; 0 by default. The lag is one frame less than
    /// the time given, and ends at 15 ms of the highest rate so far. Every call silences the delayed audio,
    /// except one with a NaN or an infinity, which is refused.
    void SetDelay(float ms);
    float GetDelay() const { return delayMs_; }

    /// From -1 (mono) through 0 (unchanged, the default) to 1 (twice the side signal). Not clamped, but a NaN
    /// or an infinity is refused.
    void SetWidth(float width);
    float GetWidth() const { return width_; }

    int GetSystemDelay() const { return 0; }

    /// Does nothing: the delayed audio stays.
    void Reset() {}

    /// Every channel gets 0 in place of a NaN, an infinity or a sample beyond 2^20 in magnitude.
    void ProcessInPlace(unsigned frames, float* const* channels);

private:
    void GrowRing();
    void RestartDelay();
    void Delay(unsigned frames, float* samples);

    float sampleRate_;
    int channelCount_;
    float width_ = 0;
    float delayMs_ = 0;

    kivcore::utility::SmallBlockAllocator::vector<float> ring_;
    unsigned writeIndex_ = 0;
    unsigned activeLength_ = 0;
};

}  // namespace dsp::StereoWidener
