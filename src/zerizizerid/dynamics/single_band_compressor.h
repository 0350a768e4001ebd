#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <kivcore/ref_counted.h>
#include <kivmediatypes/channel_layout.h>
#include <zerizizerid/dynamics/detail/ballistics.h>
#include <zerizizerid/dynamics/detail/compressor/moving_sum.h>
#include <zerizizerid/dynamics/detail/compressor/signal_path.h>

#include <boost/core/noncopyable.hpp>

namespace dsp::dynamics {

/// A hard-knee compressor on the peak level of all channels.
///
/// The setters do not enforce their ranges, but refuse a NaN or an infinity, which leaves the setting as it
/// was. Construction and a change of format allocate. One thread at a time.
class ZERIZIZERID_API SingleBandCompressorDSP : public kivcore::utility::RefCountedObject,
                                                private boost::noncopyable {
public:
    /// `sampleRate` is in Hz.
    SingleBandCompressorDSP(float sampleRate, const kivmediatypes::AudioChannelLayout& layout);
    ~SingleBandCompressorDSP() override;

    /// The gain carries on through a change of format, and so do the delay and the make-up history unless the
    /// new rate shortens them: one that gets shorter starts again from silence, and one that gets longer
    /// plays the added frames as silence where its ring stood, within the held audio. It runs 1 Hz to 768 kHz
    /// and 1 to 1024 channels: each of these refuses a value beyond those and keeps its own, but takes an
    /// empty layout as none; the constructor takes 44.1 kHz or no channels in its place.
    void SetSampleRate(float sampleRate);
    void SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout);

    /// -60 to 0 dB; 0 by default.
    void SetThreshold(float dB) { Change(thresholdDb_, dB); }
    float GetThreshold() const { return thresholdDb_; }

    /// 1 to 30; 1 by default.
    void SetRatio(float ratio) { Change(ratio_, ratio); }
    float GetRatio() const { return ratio_; }

    /// 0 to 500 ms; 10 by default.
    void SetAttack(float ms) { Change(attackMs_, ms); }
    float GetAttack() const { return attackMs_; }

    /// 0 to 5000 ms; 0 by default. The release heads for a gain of 1, so a very short one leaves the gain
    /// restless.
    void SetRelease(float ms) { Change(releaseMs_, ms); }
    float GetRelease() const { return releaseMs_; }

    /// -30 to 30 dB; 0 by default. A gain above 240 dB is taken as 240 dB, which keeps the output finite.
    void SetOutputGain(float dB);
    float GetOutputGain() const { return outputGainDb_; }

    /// Makes up for the mean gain reduction in dB over the last two seconds in which it was on; off by
    /// default.
    void SetAutoMakeupGain(bool on) { autoMakeupGain_ = on; }
    bool GetAutoMakeupGain() const { return autoMakeupGain_; }

    /// In frames: one less than a millisecond.
    unsigned GetLatency() const;

    /// Each channel's input peak since the last call. Does nothing unless `levels` has one element for each.
    void GetLevels(kivcore::utility::SmallBlockAllocator::vector<float>& levels);

    /// The smallest linear gain since the last call, before make-up and output gain.
    float GetGainReduction();

    /// Clears the signal state and the meters, and keeps the parameters.
    void Reset();

    /// The channels marked in `silence` are neither read nor written. `out` may be `in`.
    void Process(float** in, float** out, int frames, const kivcore::utility::ChannelFlags& silence);

private:
    struct CompressorState {
        float peakEnvelope = 0;
        float gain = 1;
        float smoothedGain = 1;
        float minGain = 1;
    };

    void Change(float& parameter, float value);
    void SetAudioConfig();
    void UpdateAllFactors();

    void ProcessChunk(const detail::Chunk& chunk);
    void FollowPeaks(std::span<float> peaks);
    void FollowTargets(std::span<float> gains);
    void ApplyMakeup(std::span<float> gains);

    float sampleRate_;
    kivmediatypes::AudioChannelLayout layout_;

    float thresholdDb_ = 0;
    float ratio_ = 1;
    float attackMs_ = 10;
    float releaseMs_ = 0;
    float outputGainDb_ = 0;
    bool autoMakeupGain_ = false;

    float detectionFactor_ = 0;
    detail::Knee knee_;
    detail::Ballistics ballistics_;
    float outputGain_ = 1;

    CompressorState state_;
    detail::SignalPath path_;
    detail::MovingSum reductionsDb_;
};

}  // namespace dsp::dynamics
