#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <kivcore/ref_counted.h>
#include <kivmediatypes/channel_layout.h>
#include <zerizizerid/dynamics/detail/ballistics.h>
#include <zerizizerid/dynamics/detail/compressor/moving_sum.h>
#include <zerizizerid/dynamics/detail/compressor/signal_path.h>

#include <cstdint>

namespace dsp::dynamics {

/// A gate, a compressor and a limiter with hard knees, on one level that all channels share.
///
/// Thresholds run from -120 to 0 dB, ratios from 1 to 30, attacks from 0 to 500 ms and releases from 0 to
/// 5000 ms; the setters do not enforce that, but refuse a NaN or an infinity, which leaves the setting as it
/// was. The release heads for a gain of 1, so a very short one leaves the gain restless. The output carries a
/// square wave of 1e-10, which keeps later filters clear of denormals.
///
/// Construction, copying and a change of format allocate. One thread at a time.
class ZERIZIZERID_API DynamicsBand : public kivcore::utility::RefCountedObject {
public:
    using ChannelFlags = kivcore::utility::ChannelFlags;

    /// `sampleRate` is in Hz.
    DynamicsBand(float sampleRate, const kivmediatypes::AudioChannelLayout& layout);

    /// Moving copies too.
    DynamicsBand(const DynamicsBand& other);
    DynamicsBand& operator=(const DynamicsBand& other);
    ~DynamicsBand() override;

    /// A new rate or layout resets the band and restores the default detection factor. It runs 1 Hz to 768
    /// kHz and 1 to 1024 channels: each of these refuses a value beyond those and keeps its own, but takes an
    /// empty layout as none; the constructor takes 44.1 kHz or no channels in its place.
    void SetSampleRate(float sampleRate);
    void SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout);

    /// The compressor: 0 dB, ratio 1, 10 ms and 100 ms by default.
    void SetCompThreshold(float dB) { Change(compressor_.thresholdDb, dB); }
    void SetCompRatio(float ratio) { Change(compressor_.ratio, ratio); }
    void SetCompAttack(float ms) { Change(compressor_.attackMs, ms); }
    void SetCompRelease(float ms) { Change(compressor_.releaseMs, ms); }
    float GetCompThreshold() const { return compressor_.thresholdDb; }
    float GetCompRatio() const { return compressor_.ratio; }
    float GetCompAttack() const { return compressor_.attackMs; }
    float GetCompRelease() const { return compressor_.releaseMs; }

    /// The limiter: 0 dB, ratio 1, 5 ms and 100 ms by default. Above its threshold the compressor's gain
    /// stays as it is there, and the limiter's ratio and times take over.
    void SetLimThreshold(float dB) { Change(limiter_.thresholdDb, dB); }
    void SetLimRatio(float ratio) { Change(limiter_.ratio, ratio); }
    void SetLimAttack(float ms) { Change(limiter_.attackMs, ms); }
    void SetLimRelease(float ms) { Change(limiter_.releaseMs, ms); }
    float GetLimThreshold() const { return limiter_.thresholdDb; }
    float GetLimRatio() const { return limiter_.ratio; }
    float GetLimAttack() const { return limiter_.attackMs; }
    float GetLimRelease() const { return limiter_.releaseMs; }

    /// The gate: -120 dB, ratio 1, 10 ms to open and 100 ms to close by default. Below its threshold the
    /// output falls by the ratio for each dB; from 1/30 to 1, the ratio raises quiet signals instead, though
    /// by no more than 120 dB.
    void SetGateThreshold(float dB) { Change(gate_.thresholdDb, dB); }
    void SetGateRatio(float ratio) { Change(gate_.ratio, ratio); }
    void SetGateAttack(float ms) { Change(gate_.attackMs, ms); }
    void SetGateRelease(float ms) { Change(gate_.releaseMs, ms); }
    float GetGateThreshold() const { return gate_.thresholdDb; }
    float GetGateRatio() const { return gate_.ratio; }
    float GetGateAttack() const { return gate_.attackMs; }
    float GetGateRelease() const { return gate_.releaseMs; }

    /// -30 to 30 dB; 0 by default. A gain above 240 dB is taken as 240 dB, which keeps the output finite.
    void SetOutputGain(float dB);
    float GetOutputGain() const { return outputGainDb_; }

    /// What a held peak is multiplied by on each sample; by default it falls to 3 % in 50 ms. A factor above
    /// 1, which would let the peak grow without end, is taken as 1.
    void SetFactorDetection(float factor);
    float GetFactorDetection() const { return detectionFactor_; }

    /// Follows the RMS over the channels (the default) and not their peak.
    void SetRMSDetection(bool on) { rmsDetection_ = on; }
    bool GetRMSDetection() const { return rmsDetection_; }

    /// Smooths both gains once more; on by default.
    void SetAutoSmoothing(bool on) { autoSmoothing_ = on; }
    bool GetAutoSmoothing() const { return autoSmoothing_; }

    /// Makes up for the RMS gain reduction of the last four seconds, counting at most 30 dB of the gate's and
    /// 240 dB of the compressor's; off by default. After a reset it fades in from silence over those four
    /// seconds.
    void SetAutoMakeupGain(bool on) { autoMakeupGain_ = on; }
    bool GetAutoMakeupGain() const { return autoMakeupGain_; }

    /// In frames: one less than a millisecond.
    unsigned GetSystemDelay() const;

    /// Each channel's input peak since the last call. Does nothing unless `levels` has one element for each.
    void GetLevels(kivcore::utility::SmallBlockAllocator::vector<float>& levels);

    /// The smallest linear gain of the compressor and limiter since the last call.
    float GetGainReduction();

    /// Clears the signal state and the meters, and keeps the parameters.
    void Reset();

    /// The channels marked in `inSilence` are neither read nor written, and `outSilence` becomes a copy of
    /// it. `out` may be `in`.
    void Process(unsigned frames, float* const* in, float* const* out, const ChannelFlags& inSilence,
                 ChannelFlags& outSilence);
    void ProcessInPlace(unsigned frames, float* const* buffers, const ChannelFlags& inSilence,
                        ChannelFlags& outSilence);

private:
    struct Section {
        float thresholdDb;
        float ratio;
        float attackMs;
        float releaseMs;
        detail::Knee knee{};
        detail::Ballistics ballistics{};
    };

    struct State {
        float peakEnvelope = 0;
        float meanSquare = 0;
        float compGain = 1;
        float smoothedCompGain = 1;
        float minCompGain = 1;
        float gateGain = 1;
        float smoothedGateGain = 1;
        std::uint8_t offsetCounter = 0;
    };

    void Change(float& parameter, float value);
    void SetAudioConfig();
    void UpdateAllFactors();

    void ProcessChunk(const detail::Chunk& chunk);
    void DetectLevels(const detail::Chunk& chunk, detail::ChunkValues& levels);
    void ComputeGateGains(std::span<const float> levels, detail::ChunkValues& gains);
    void ComputeCompressorGains(std::span<const float> levels, detail::ChunkValues& gains);
    void CombineGains(std::span<const float> gateGains, detail::ChunkValues& gains);
    void AddOffset(const detail::Chunk& chunk);

    float sampleRate_;
    kivmediatypes::AudioChannelLayout layout_;

    Section compressor_{0, 1, 10, 100};
    Section limiter_{0, 1, 5, 100};
    Section gate_{-120, 1, 10, 100};
    float outputGainDb_ = 0;
    float detectionFactor_ = 0;
    bool rmsDetection_ = true;
    bool autoSmoothing_ = true;
    bool autoMakeupGain_ = false;

    float outputGain_ = 1;
    float maxCompGain_ = 1;  ///< The compressor's gain at the limiter's threshold.
    detail::TimeFactors rmsAveraging_;

    State state_;
    detail::SignalPath path_;
    detail::MovingSum squaredReductions_;
};

}  // namespace dsp::dynamics
