#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <kivcore/ref_counted.h>
#include <zerizizerid/delay/detail/tape_transport.h>
#include <zerizizerid/delay/detail/trash_shaper.h>
#include <zerizizerid/filters/iir_filter.h>
#include <zerizizerid/utils/detail/finite_settings.h>

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace dsp::analogdelay {

/// A tape-like echo: every repeat is saturated and darkened, and the tap wobbles slowly.
///
/// The delay in force is 8001 ms until a delay or tempo setter is called, and nothing wobbles until
/// SetDistortionMode() is. The echo comes one frame later than the delay. Setters refuse a NaN or an
/// infinity, which leaves the value that they had. Other values are taken as they are, but the delay in force
/// is kept within 0 to 15999 ms, and the trash is held only where its curves would break down (see
/// SetTrash()). No latency. Only construction, copying and a new format
/// allocate. A copy shares its filters with its source, so only one of the two may process at a time. One
/// thread at a time.
class ZERIZIZERID_API AnalogDelayDSP : public kivcore::utility::RefCountedObject {
public:
    /// With `resetOnDelayChange` a new delay holds at once, on cleared lines. Without, the tap glides there
    /// by one sample a frame, which bends the pitch; call Reset() to skip the first, long glide.
    /// `allowHostTempoSync` is only kept for the host to read back.
    AnalogDelayDSP(float sampleRate, int channels, bool resetOnDelayChange, bool allowHostTempoSync);
    AnalogDelayDSP(const AnalogDelayDSP&);
    AnalogDelayDSP(AnalogDelayDSP&&) noexcept;
    ~AnalogDelayDSP() override;

    /// A new value clears the lines. It runs 1 Hz to 768 kHz and 1 to 64 channels (as many as the silence
    /// mask that it reads names): each of these refuses a value beyond those and keeps its own, but takes a
    /// channel count of 0 or less as none; the constructor takes 44.1 kHz or no channels in its place.
    void SetSampleRate(float sampleRate);
    void SetChannelCount(int channels);

    /// 0 to 100. At first the dry level is 70 and the wet level 30.
    void SetDryOutPercent(float percent) { dsp::detail::TakeFinite(dryOutPercent_, percent); }
    float GetDryOutPercent() const { return dryOutPercent_; }
    void SetWetOutPercent(float percent) { dsp::detail::TakeFinite(wetOutPercent_, percent); }
    float GetWetOutPercent() const { return wetOutPercent_; }

    /// The delay without tempo sync: 10 to 8000 ms, default 200.
    void SetDelay(float ms);
    float GetDelay() const { return manualDelayMs_; }

    /// 0 to 200, default 20. Above 100 a soft limiter holds the echoes below full scale.
    void SetFeedback(float percent) { dsp::detail::TakeFinite(feedbackPercent_, percent); }
    float GetFeedback() const { return feedbackPercent_; }

    /// Off at first, at 120 beats a minute and 4 beats a bar. A tempo with a NaN or an infinity in it is
    /// refused.
    void SetHostTempoSync(bool sync);
    bool GetHostTempoSync() const { return tempoSync_; }
    void SetHostTempo(float tempo, float beatsPerBar);
    bool IsAllowHostTempoSync() const { return allowHostTempoSync_; }

    /// 0 to 17 are the dotted, plain and triplet forms of 1/64, 1/32 ... 1/2; 18 to 21 are 1, 2, 4 and 8
    /// bars. The default, 13, and anything above 21 are one beat.
    void SetHostTempoSyncRatio(unsigned ratio);
    unsigned GetHostTempoSyncRatio() const { return syncRatio_; }

    /// The synced delay in ms, whether or not it is in force.
    float GetDelayMillisOverride() const;

    /// The strength of the saturation: 0 to 100, default 25. Values beyond run as they are, and stay finite,
    /// except where a curve would break down: there the stage runs at the nearest value that it can. That
    /// holds the overdriven mode's drive at the largest float from a trash of about 3850 up, the clip of
    /// mode 1 from about 42,000 up, and the sine curves where their stretch is 0 or beyond a float.
    void SetTrash(float trash);
    float GetTrash() const { return trash_; }

    /// 0 (the default) to 2, each darker than the last; mode 2 inverts every repeat. In any other mode
    /// Process() writes nothing.
    void SetDistortionMode(unsigned mode);
    unsigned GetDistortionMode() const { return mode_; }

    /// The width of a stereo pair's echoes: 0 (mono) to 200, default 100.
    void SetSpread(float percent) { dsp::detail::TakeFinite(spreadPercent_, percent); }
    float GetSpread() const { return spreadPercent_; }

    /// The linear gains, and the delay in force.
    void GetDelayValues(float& dryGain, float& wetGain, float& delayMs, float& feedbackGain);

    /// The peaks of the dry and the wet output since the last call.
    void GetLevels(float& dryPeak, float& wetPeak);

    /// `in` and `out` may be the same arrays. A channel in `inSilence` records silence and is not written. A
    /// NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence.
    void Process(const float* const* in, float** out, int frames, kivcore::utility::ChannelFlags inSilence,
                 kivcore::utility::ChannelFlags& outSilence);

    /// Clears the lines and ends any glide. The meters keep their readings.
    void Reset();

private:
    struct Channel {
        kivaccelerate::AlignedVector<float> line;
        std::shared_ptr<IIRFilter> filter;
        std::array<float, detail::kChunkFrames> wet{};
        const float* input = nullptr;  ///< Of the block in hand.
    };

    void UpdateAudioConfig();
    void ResizeDelayBuffers();
    void Retarget();
    void UpdateWetDrive();
    void UpdateWetOutAdjust();
    void UpdateTrashFilters();
    float GetHostTempoSyncRatioMultiplier(unsigned ratio, float beatsPerBar) const;

    void RunLines(std::size_t first, std::size_t frames, kivcore::utility::ChannelFlags skipped);
    void Saturate(Channel& channel, const float* in, std::span<float> recorded) const;
    void Spread(std::size_t frames);
    void Mix(std::span<float> wet, const float* in, float* out);

    float sampleRate_;
    int channelCount_;
    bool resetOnDelayChange_;
    bool allowHostTempoSync_;
    float dryOutPercent_ = 70;
    float wetOutPercent_ = 30;
    float manualDelayMs_ = 200;
    float feedbackPercent_ = 20;
    float spreadPercent_ = 100;
    bool tempoSync_ = false;
    float tempo_ = 120;
    float beatsPerBar_ = 4;
    unsigned syncRatio_ = 13;
    unsigned mode_ = 0;
    float trash_ = 25;
    float wetDrive_ = 1;
    float wetOutAdjust_ = 1;
    float dryPeak_ = 0;
    float wetPeak_ = 0;
    detail::TrashShaper shaper_;
    detail::TapeTransport transport_;
    std::vector<Channel> channels_;
};

}  // namespace dsp::analogdelay
