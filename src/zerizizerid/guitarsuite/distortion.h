#pragma once

#include <kivcore/export.h>
#include <kivcore/ref_counted.h>
#include <kivmediatypes/channel_layout.h>

#include <cstddef>

namespace dsp::guitarsuite {

/// The gains that GarageFuzz, SmoothOverdrive and StraightFuzz put round their shapers:
///
///     input gain -+- overdrive - shaper - wet -+- output gain
///                 +---------------------- dry -+
///
/// All three are ready once constructed, have neither memory nor latency, and do not oversample, so they
/// alias. Parameters act at once and are not clamped, except that no gain goes beyond 240 dB, which keeps
/// the output finite. A NaN or an infinity is refused, and leaves the value in force. Only construction,
/// copying and a new layout allocate. One thread at a time.
class ZERIZIZERID_API Distortion : public kivcore::utility::RefCountedObject,
                                   public virtual kivcore::utility::RefCountedInterface {
public:
    /// Refuses a layout of more than 64 channels, which the silence mask that it reads cannot name, and keeps
    /// its own; the constructor takes none in its place.
    void SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout);

    /// -30 to 20 dB, 0 by default.
    void SetInputGain(float db);

    /// 0 (the default) to 10, for 0 to 40 dB into the shaper.
    void SetOverdrive(float overdrive);

    /// The wet share, 0 to 100 (the default).
    void SetMixPercent(float percent);

    /// -40 to 10 dB, 0 by default.
    void SetOutputGain(float db);

    /// There is nothing to clear.
    void Reset() {}

protected:
    static constexpr float kDefaultTrash = 0.4f;

    struct Gains {
        float input = 1;
        float drive = 1;
        float dry = 0;
        float wet = 1;
        float output = 1;

        float Driven(float sample) const { return drive * (input * sample); }
        float Mixed(float sample, float shaped) const {
            return (dry * (input * sample) + wet * shaped) * output;
        }
    };

    /// `wetTrim` is a fixed gain on the shaped signal.
    Distortion(const kivmediatypes::AudioChannelLayout& layout, float wetTrim);

    std::size_t ChannelCount() const { return layout_.size(); }
    Gains GetGains() const { return gains_; }

private:
    kivmediatypes::AudioChannelLayout layout_;
    float wetTrim_;
    Gains gains_;
};

}  // namespace dsp::guitarsuite
