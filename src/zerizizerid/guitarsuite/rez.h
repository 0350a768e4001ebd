#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <kivcore/ref_counted.h>
#include <kivmediatypes/channel_layout.h>

#include <vector>

namespace dsp::guitarsuite::rez {

enum Mode : unsigned { kLowPass, kHighPass, kBandPass };

/// A two-pole state-variable filter. Its Q runs from about 2 to 12.5, which is also the gain at the cutoff.
/// With the cutoff at its top, the high-pass boosts half the sample rate by up to 34 dB.
///
/// Ready once constructed, and without latency. Parameters act at once and keep the filter's state. A NaN or
/// an infinity is refused and leaves the value in force. Other values are taken as they are, unless they
/// would make the loop grow without end: see SetResonance(). Only construction, copying and a new layout
/// allocate. One thread at a time.
class ZERIZIZERID_API Rez : public kivcore::utility::RefCountedObject,
                            public virtual kivcore::utility::RefCountedInterface {
public:
    /// `sampleRate` is in Hz.
    Rez(float sampleRate, const kivmediatypes::AudioChannelLayout& layout);

    /// A change also resets. It runs 1 Hz to 768 kHz and 1 to 64 channels (as many as the silence mask that
    /// it reads names): each of these refuses a value beyond those and keeps its own, but takes an empty
    /// layout as none; the constructor takes 44.1 kHz or no channels in its place.
    void SetSampleRate(float sampleRate);
    void SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout);

    /// 20 to 20000 Hz, 1000 by default. The filter follows it up to GetMaxCutoffFreq(), and runs a cutoff
    /// below 0 Hz at 0 Hz.
    void SetCutoff(float hz);

    /// 0 to 1, 0.2 by default. Values beyond run as they are while the loop is stable: up to about 1.195,
    /// where the damping runs out, and down to where it damps more than the loop takes, about -0.06 at the
    /// top cutoff and lower for lower ones. Beyond those the filter runs just inside that edge.
    void SetResonance(float resonance);

    /// A Mode, low-pass by default. Any other value bypasses the filter and freezes its state.
    void SetMode(unsigned mode);

    void Reset();

    /// A channel marked in `silent` keeps its samples and its state. In the others, a NaN, an infinity or a
    /// sample beyond 2^20 in magnitude becomes 0, in every mode.
    void ProcessInPlace(unsigned frames, float* const* channels,
                        const kivcore::utility::ChannelFlags& silent);

    /// Writes b0, b1, b2, a0, a1, a2 of a biquad to draw in the filter's place, or nothing for an unknown
    /// mode. It is only a sketch of the real curve, and ignores the resonance.
    static void GetDisplayCoefficients(double* coeffs, float sampleRate, Mode mode, float cutoff,
                                       float resonance);

    /// In Hz: 28.2 % of the sample rate.
    static float GetMaxCutoffFreq(float sampleRate);

private:
    struct Tuning {
        double frequency;
        double damping;
        double outputGain;
    };

    struct State {
        double low = 0;
        double band = 0;

        /// Returns the high-pass signal. All three signals are scaled by the damping.
        double Advance(const Tuning& tuning, double sample);
    };

    void UpdateAll();

    float sampleRate_;
    kivmediatypes::AudioChannelLayout layout_;
    float cutoffHz_ = 1000;
    float resonance_ = 0.2f;
    unsigned mode_ = kLowPass;
    Tuning tuning_{};
    std::vector<State> states_;
};

}  // namespace dsp::guitarsuite::rez
