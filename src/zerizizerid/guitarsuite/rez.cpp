#include <zerizizerid/guitarsuite/rez.h>

#include <zerizizerid/filters/biquad_design.h>
#include <zerizizerid/guitarsuite/detail/recursion.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <cmath>
#include <limits>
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

/// A damping that has run out, or turned over, is held just above 0: the filter then rings at its cutoff
/// with a huge but finite gain.
constexpr float kLeastHeldDamping = 0x1p-100f;

/// The largest damping at which the loop is stable. With the state (low, band) the loop's matrix is
/// [1, f; -f, 1 - f d - f^2]: its determinant, 1 - f d, stays below 1 for any damping above 0, and its
/// trace stays above -1 - det while f^2 + 2 f d < 4.
float MostStableDamping(double frequency) {
    const double edge = (4 - frequency * frequency) / (2 * frequency);
    // A cutoff near 0 Hz takes any damping, and its edge would not fit a float.
    if (!(edge < std::numeric_limits<float>::max())) return std::numeric_limits<float>::max();
    const float rounded = static_cast<float>(edge);
    return rounded < edge ? rounded : std::nextafter(rounded, 0.0f);
}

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
    if (dsp::detail::TakeFinite(resonance_, resonance)) UpdateAll();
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
    // A resonance from about 1.195 up leaves no damping, and one below 0 can damp more than the loop takes
    // near the top cutoff; either would grow without end.
    const float damping = std::clamp(kMostDamping + resonance_ * (kLeastDamping - kMostDamping),
                                     kLeastHeldDamping, MostStableDamping(frequency));
    tuning_ = {.frequency = frequency, .damping = damping, .outputGain = 1.0 / damping};
}

}  // namespace dsp::guitarsuite::rez
