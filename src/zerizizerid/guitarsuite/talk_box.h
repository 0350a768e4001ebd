#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <kivcore/ref_counted.h>
#include <kivmediatypes/channel_layout.h>
#include <zerizizerid/guitarsuite/retro.h>

#include <array>
#include <vector>

namespace dsp::guitarsuite::talkbox {

enum FilterMode : unsigned { kLowPass, kHighPass, kBandPass };

/// Makes a guitar speak a vowel: a retro::Retro pre-filter, then a ten-pole formant filter.
///
/// The formants are tuned for 44.1 kHz, move with the sample rate and boost by up to 27 dB. Ready once
/// constructed, and without latency. Parameters act at once, keep the filters' state and are not checked.
/// Only construction, copying and a new layout allocate. One thread at a time.
class ZERIZIZERID_API TalkBox : public kivcore::utility::RefCountedObject,
                                public virtual kivcore::utility::RefCountedInterface {
public:
    /// `sampleRate` is in Hz.
    TalkBox(float sampleRate, const kivmediatypes::AudioChannelLayout& layout);

    /// A change also resets. It runs 1 Hz to 768 kHz and 1 to 64 channels (as many as the silence mask that
    /// it reads names): each of these refuses a value beyond those and keeps its own, but takes an empty
    /// layout as none; the constructor takes 44.1 kHz or no channels in its place.
    void SetSampleRate(float sampleRate);
    void SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout);

    /// Of the pre-filter, which takes them as retro::Retro does: 20 to 20000 Hz (1000 by default) and 0 to 1
    /// (0.2 by default).
    void SetCutoff(float hz);
    void SetResonance(float resonance);

    /// A FilterMode, low-pass by default. Any other value leaves only the formant filter.
    void SetFilterMode(unsigned mode);

    /// 0 to 4 for a, e, i, o and u. 0 is the default, and stands in for any other value.
    void SetVowelMode(unsigned vowel);

    void Reset();

    /// A channel marked in `silent` keeps its samples and its state. In the others, a NaN, an infinity or a
    /// sample beyond 2^20 in magnitude becomes 0.
    void ProcessInPlace(unsigned frames, float* const* channels,
                        const kivcore::utility::ChannelFlags& silent);

    /// These describe the pre-filter alone; see retro::Retro.
    static void GetDisplayCoefficients(double* coeffs, float sampleRate, FilterMode mode, float cutoff,
                                       float resonance);
    static float GetMaxCutoffFreq(float sampleRate);

private:
    /// The last outputs of the formant filter, the newest first.
    using History = std::array<double, 10>;

    void ProcessPreFilter(unsigned frames, float* const* channels,
                          const kivcore::utility::ChannelFlags& silent);
    void ProcessFormants(unsigned frames, float* const* channels,
                         const kivcore::utility::ChannelFlags& silent);

    float sampleRate_;
    kivmediatypes::AudioChannelLayout layout_;
    retro::Retro preFilter_;
    unsigned vowel_ = 0;
    std::vector<History> histories_;
};

}  // namespace dsp::guitarsuite::talkbox
