#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <kivcore/ref_counted.h>
#include <kivmediatypes/channel_layout.h>

#include <array>
#include <vector>

namespace dsp::guitarsuite::retro {
class Retro;
}

namespace dsp::detail {
/// Retro::ProcessInPlace() for the library's processors that run the filter as a stage of their own: their
/// signal, admitted already, is filtered as it is, however loud.
void ProcessAdmitted(guitarsuite::retro::Retro& filter, unsigned frames, float* const* channels,
                     const kivcore::utility::ChannelFlags& silent);
}  // namespace dsp::detail

namespace dsp::guitarsuite::retro {

enum Mode : unsigned { kLowPass, kHighPass, kBandPass };

/// A four-pole transistor-ladder filter with a soft clipper in its last stage. Resonance thins out the bass,
/// and near its top the filter sings on its own.
///
/// Ready once constructed, and without latency. Parameters act at once, keep the filter's state and are not
/// checked, except that a NaN or an infinity is refused and leaves the value in force. A state that
/// overflows starts again from rest. Only construction, copying and a new layout allocate. One thread at a
/// time.
class ZERIZIZERID_API Retro : public kivcore::utility::RefCountedObject,
                              public virtual kivcore::utility::RefCountedInterface {
public:
    /// `sampleRate` is in Hz.
    Retro(float sampleRate, const kivmediatypes::AudioChannelLayout& layout);

    /// A change also resets. It runs 1 Hz to 768 kHz and 1 to 64 channels (as many as the silence mask that
    /// it reads names): each of these refuses a value beyond those and keeps its own, but takes an empty
    /// layout as none; the constructor takes 44.1 kHz or no channels in its place.
    void SetSampleRate(float sampleRate);
    void SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout);

    /// 20 to 20000 Hz, 1000 by default. The filter follows it up to GetMaxCutoffFreq(), and runs a cutoff
    /// below 0 Hz at 0 Hz.
    void SetCutoff(float hz);

    /// 0 to 1, 0.2 by default.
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

    /// In Hz: 28.1 % of the sample rate.
    static float GetMaxCutoffFreq(float sampleRate);

private:
    friend void dsp::detail::ProcessAdmitted(Retro&, unsigned, float* const*,
                                             const kivcore::utility::ChannelFlags&);

    struct Tuning {
        double pole;
        double stageFeedback;
        double resonanceFeedback;
    };

    struct State {
        double input = 0;
        std::array<double, 4> stages{};

        void Advance(const Tuning& tuning, double sample);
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

}  // namespace dsp::guitarsuite::retro
