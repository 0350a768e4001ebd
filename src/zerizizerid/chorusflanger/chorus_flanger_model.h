#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <kivcore/ref_counted.h>
#include <kivmediatypes/channel_layout.h>
#include <zerizizerid/chorusflanger/detail/chorus_flanger_dsp.h>

#include <cstdint>

namespace dsp::chorusflanger {

/// The modulated delay behind the chorus and the flanger. Its wet signal is inverted on odd channels.
///
/// There is one voice, number 0; a setter ignores any other. Setters refuse a NaN or an infinity, which
/// leaves the value in force, and do not clamp, except where stated; the tap stays within 32768 samples and,
/// when it shifts pitch, at least 8 back. The delay glides by a tenth of a sample a frame.
/// The gains and the feedback glide by 5 a second, or by 10 in blocks of more than 32 frames, so while they
/// move the output depends on the block size. An offset of about -200 dB is added, so silence is never exact.
///
/// No latency. Only construction, copying and a new format allocate. A copy is independent of its source.
/// One thread at a time.
class ZERIZIZERID_API ChorusFlangerModel : public kivcore::utility::RefCountedObject {
public:
    /// It runs 1 Hz to 768 kHz, 1 to 64 channels (as many as the silence mask that it reads names) and maxima
    /// up to 2^20 frames. Of a format beyond those the constructor takes 44.1 kHz, no channels or a maximum
    /// of 0 in their place, and the three format setters refuse such a value and keep their own, but take an
    /// empty layout as none. Without channels Process() writes nothing.
    ChorusFlangerModel(float sampleRate, const kivmediatypes::AudioChannelLayout& layout, int maxBlockSize);
    ChorusFlangerModel(const ChorusFlangerModel&);
    ChorusFlangerModel(ChorusFlangerModel&&) noexcept;
    ~ChorusFlangerModel() override;

    /// Clears the history and restarts the oscillators. The dry gain and the feedback glide on from where
    /// they are.
    virtual void Reset();

    /// A new value resets.
    void SetSampleRate(float sampleRate);
    void SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout);
    void SetMaxProcessingBlockSize(int maxBlockSize);

    /// `frames` may exceed the maximum block size: the delay works in passes of 32 frames, whatever the
    /// block. `in` and `out` may be the same arrays. For a channel in `inSilence` the input is whatever `out`
    /// holds, and the result is written there all the same. A NaN, an infinity or a sample beyond 2^20 in
    /// magnitude counts as silence.
    void Process(float** in, float** out, int frames, kivcore::utility::ChannelFlags inSilence,
                 kivcore::utility::ChannelFlags& outSilence);

    /// Linear, 0 to 4. At first the dry gain is 1 and the wet gain 0.15.
    void SetDryGain(float gain);
    void SetWetGain(unsigned voice, float gain);

    /// The centre delay (2 to 100 ms), the depth (0 to 6 semitones) and the rate (0.1 to 20 Hz) of the swing.
    /// A delay too short for the swing is raised. The voice starts at 100 ms and 7 Hz; the first of these
    /// calls derives its delay and swing afresh, from 10 ms, 1 semitone and 2 Hz for the values not yet
    /// given.
    void SetDelay(unsigned voice, float ms);
    void SetDelayModDepth(unsigned voice, float semitones);
    void SetDelayModRate(unsigned voice, float hz);

    /// The tremolo of the wet signal: a depth of 0 to 1 (default 0.3) at 0.1 to 20 Hz (default 10).
    void SetGainModDepth(unsigned voice, float depth);
    void SetGainModRate(unsigned voice, float hz);

    /// The saturation of the wet signal's positive half: 0 to 10, default 1.
    void SetDistAmount(unsigned voice, float amount);

    /// 0 to 1, default 0.5. It also scales the wet signal, except that exactly 0 gives the whole tap. Beyond
    /// +-1, where the echoes would grow without end, the nearest of the two is taken.
    void SetFeedbackGain(float gain);

    /// 20 to 50000, default 10000. The "low" cutoff is a low-pass at `cutoff` / 2 pi Hz, and the "high"
    /// cutoff a high-pass at `cutoff` / 4 pi Hz. A negative cutoff, whose filter would be unstable, is taken
    /// as 0, where the filter stands still.
    void SetLowCutoff(float cutoff);
    void SetHighCutoff(float cutoff);

    /// How fast a level may rise, a second, before it counts as an onset: 0.01 to 100, default 5. Onsets are
    /// kept out of the delay. Above 99 hardly anything counts. A negative speed is taken as 0.
    void SetTransSpeed(float speed);

    /// How much onsets are lifted: 0 to 4, default 1.
    void SetTransEnhDry(float amount);
    void SetTransEnhWet(float amount);

    /// On at first. When off, the delay stands still and the tap's gain swings in its place.
    void SetPitchShift(bool on);

    /// On at first: one delay serves the mean of all channels.
    void SetPreMono(bool on);

private:
    void Configure();
    void CorrectMinDelay();
    void UpdateSwing();

    float sampleRate_;
    kivmediatypes::AudioChannelLayout layout_;
    int maxBlockSize_;
    stretch::zavor::Interpolator interpolator_;
    chorusflangerdsp::ChorusFlangerDsp dsp_;
    std::uint8_t offsetCounter_ = 0;
    float delayMs_ = 10;
    float depthSemitones_ = 1;
    float rateHz_ = 2;
    float minDelaySeconds_ = 0;
};

}  // namespace dsp::chorusflanger
