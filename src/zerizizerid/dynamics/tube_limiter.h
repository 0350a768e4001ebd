#pragma once

#include <kivcore/export.h>
#include <kivcore/ref_counted.h>
#include <kivcore/value_range.h>

namespace dsp {

class LookAheadStreamer;
class SimplePDRLimiter;

namespace TubeLimiter {

/// The ranges for a host's controls. The setters do not enforce them, but refuse a NaN or an infinity, which
/// leaves the setting as it was.
inline constexpr kivcore::value_range<float> kThresholdRange{-20, 0};
inline constexpr kivcore::value_range<float> kMarginRange{-5, 0};
inline constexpr kivcore::value_range<float> kCharacterRange{0, 10};

/// Limits a programme's peaks at the threshold with a SimplePDRLimiter, and raises the result so that they
/// come out at the margin.
///
/// It is ready once constructed: call Process() for each block, and compensate GetSystemDelay(). Parameters
/// take effect without a reset, so for 16 ms after a new threshold or character peaks may pass the margin.
/// Only the constructor and the three format setters allocate. A copy shares its source's limiter and stream,
/// and a moved-from object may only be assigned to or destroyed. One thread at a time, for all copies
/// together.
class ZERIZIZERID_API TubeLimiter : public kivcore::utility::RefCountedObject {
public:
    /// It runs 3438 Hz to 768 kHz (3813 Hz up to prevent inter-sample clips), 1 to 1024 channels and maxima
    /// up to 2^20 frames (2^26 samples over all channels); a maximum block size of 0 counts as one frame. Of
    /// a format beyond those the constructor takes 44.1 kHz, no channels or a maximum of 1 in their place,
    /// and the three setters below refuse such a value and keep their own, but take a channel count of 0 or
    /// less as none. Without channels Process() writes nothing.
    TubeLimiter(int maxBlockSize, float sampleRate, int numChannels);
    TubeLimiter(const TubeLimiter& other);
    TubeLimiter(TubeLimiter&& other) noexcept;
    TubeLimiter& operator=(const TubeLimiter& other);
    TubeLimiter& operator=(TubeLimiter&& other) noexcept;
    ~TubeLimiter() override;

    /// Each resets, unless the value is the current one.
    void SetMaxProcessingBlockSize(int maxBlockSize);
    void SetSampleRate(float sampleRate);
    void SetChannelCount(int numChannels);

    /// In dBFS; 0 at first. Taken within -400 to 400 dB.
    void SetThreshold(float thresholdDb);
    float GetThreshold() const { return thresholdDb_; }

    /// The ceiling of the output in dBFS; 0 at first. Taken up to 240 dB.
    void SetMargin(float marginDb);
    float GetMargin() const { return marginDb_; }

    /// From 0 (each frame is scaled by just what it needs) to 10 (slow and smooth); 4 at first.
    void SetCharacter(float character);
    float GetCharacter() const { return character_; }

    /// Also limits the peaks between the samples; off at first.
    void SetPreventIntersampleClips(bool prevent);
    bool GetPreventIntersampleClips() const { return preventIntersampleClips_; }

    /// `out` may be `in`. A block above the maximum is taken in pieces of the maximum, or of 64 frames where
    /// that is more, with the output of the same stream in blocks of that size.
    void Process(unsigned numFrames, const float* const* in, float* const* out);

    /// In frames: 16 ms, rounded down, plus one.
    unsigned GetSystemDelay() const;

    void Reset();

private:
    void UpdateAudioConfig();
    void UpdateMakeupGain();

    int maxBlockSize_;
    float sampleRate_;
    int numChannels_;
    float thresholdDb_ = 0;
    float marginDb_ = 0;
    float character_ = 4;
    bool preventIntersampleClips_ = false;
    float makeupGain_ = 1;

    // The streamer borrows the limiter, so it comes second and goes first.
    kivcore::utility::CountedPtr<SimplePDRLimiter> limiter_;
    kivcore::utility::CountedPtr<LookAheadStreamer> streamer_;
};

}  // namespace TubeLimiter
}  // namespace dsp
