#include <zerizizerid/guitarsuite/rez.h>

#include <zerizizerid/filters/biquad_design.h>
#include <zerizizerid/guitarsuite/detail/recursion.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::guitarsuite::rez {
namespace {

constexpr auto kFormats = dsp::detail::kMaskedFormats;

constexpr float kMostDamping = 0.49f;
constexpr float kLeastDamping = 0.08f;

// Just short of where the loop turns unstable at the most damping, and the cutoff that reaches it.
constexpr double kMaxFrequency = 1.55;
constexpr float kMaxCutoffPerRate = 0.2823f;

constexpr double kDisplayQ = 0.63f;

}  // namespace

inline double Rez::State::Advance(const Tuning& tuning, double sample) {
    low += tuning.frequency * band;
    const double high = (sample - band) * tuning.damping - low;
    band += tuning.frequency * high;
    return high;
}

Rez::Rez(float sampleRate, const kivmediatypes::AudioChannelLayout& layout)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      layout_(kFormats.LayoutOrNone(layout)),
      states_(layout_.size()) {
    UpdateAll();
}

void Rez::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate) || sampleRate == sampleRate_) return;
    sampleRate_ = sampleRate;
    UpdateAll();
    Reset();
}

void Rez::SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout) {
    if (kFormats.TooManyChannels(layout.size()) || layout == layout_) return;
    layout_ = layout;
    states_.assign(layout_.size(), {});
}

void Rez::SetCutoff(float hz) {
    if (dsp::detail::TakeFinite(cutoffHz_, hz)) UpdateAll();
}

void Rez::SetResonance(float resonance) {
    // Beyond its range the loop is unstable near the top cutoff, or with any cutoff once the damping is gone.
    if (dsp::detail::TakeWithin(resonance_, resonance, 0, 1)) UpdateAll();
}

void Rez::SetMode(unsigned mode) {
    mode_ = mode;
}

void Rez::Reset() {
    std::ranges::fill(states_, State{});
}

void Rez::ProcessInPlace(unsigned frames, float* const* channels,
                         const kivcore::utility::ChannelFlags& silent) {
    dsp::detail::SilenceBadSamples(channels, states_.size(), frames, silent);
    const auto run = [&](auto output) {
        detail::RunRecursion(states_, frames, channels, silent,
                             [tuning = tuning_, output](State& state, double x) {
                                 const double high = state.Advance(tuning, x);
                                 return output(state, high) * tuning.outputGain;
                             });
    };
    if (mode_ == kLowPass) run([](const State& state, double) { return state.low; });
    if (mode_ == kHighPass) run([](const State&, double high) { return high; });
    if (mode_ == kBandPass) run([](const State& state, double) { return state.band; });
}

void Rez::GetDisplayCoefficients(double* coeffs, float sampleRate, Mode mode, float cutoff,
                                 float /*resonance*/) {
    if (mode == kLowPass) LowpassCoefficients(coeffs, sampleRate, cutoff, kDisplayQ);
    if (mode == kHighPass) HighpassCoefficients(coeffs, sampleRate, cutoff, kDisplayQ);
    if (mode == kBandPass) BandpassCoefficients(coeffs, sampleRate, cutoff, kDisplayQ);
}

float Rez::GetMaxCutoffFreq(float sampleRate) {
    return sampleRate * kMaxCutoffPerRate;
}

void Rez::UpdateAll() {
    const float cyclesPerSample = utility::Clamped(cutoffHz_ / sampleRate_, 0, 0.5f);
    const double frequency = std::min(2 * std::sin(std::numbers::pi * cyclesPerSample), kMaxFrequency);
    const float damping = kMostDamping + resonance_ * (kLeastDamping - kMostDamping);
    tuning_ = {.frequency = frequency, .damping = damping, .outputGain = 1.0 / damping};
}

}  // namespace dsp::guitarsuite::rez
