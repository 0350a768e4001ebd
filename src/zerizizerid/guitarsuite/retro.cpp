/*
 * Runs a ladder of four one-pole stages per channel, with resonance fed back from the last stage
 * and a cubic clipper on it. The setters keep the raw settings, and UpdateAll() derives from them
 * the tuning that the sample loop reads. ProcessInPlace() clears bad samples and passes the block
 * to ProcessAdmitted(), which picks the output for the mode and lets RunRecursion() step the
 * states.
 */
#include <zerizizerid/guitarsuite/retro.h>

#include <zerizizerid/filters/biquad_design.h>
#include <zerizizerid/guitarsuite/detail/recursion.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <utility>

namespace dsp::guitarsuite::retro {
namespace {

constexpr auto kFormats = dsp::detail::kMaskedFormats;

constexpr float kCutoffScale = 1.78f;
constexpr float kMaxFrequency = 0.5f;
constexpr float kMaxResonance = 0.95f;
constexpr double kBandPassGain = 3;
constexpr double kCubicWeight = 0.166667;

// Beyond this the cubic overshoots further with every sample. Input within full scale never gets here.
constexpr double kClipperLimit = 3;

constexpr double kDisplayQ = 0.25;
constexpr double kDisplayBandQ = 1;

}  // namespace

inline void Retro::State::Advance(const Tuning& tuning, double sample) {
    // Computes pole * (input + previous input) - stageFeedback * previous output. It returns its
    // new output plus its previous one, which is just the input sum that the next stage needs.
    const auto runStage = [&tuning](double& stage, double inputSum) {
        const double next = inputSum * tuning.pole - tuning.stageFeedback * stage;
        return next + std::exchange(stage, next);
    };

    // Each stage takes the sum of its present and its previous input.
    const double driven = sample - tuning.resonanceFeedback * stages[3];
    double inputSum = driven + std::exchange(input, driven);
    inputSum = runStage(stages[0], inputSum);
    inputSum = runStage(stages[1], inputSum);
    inputSum = runStage(stages[2], inputSum);
    runStage(stages[3], inputSum);

    // A value of 1 becomes about 0.83, and the limit of 3 becomes about -1.5, so what is stored
    // stays within about 1.5 either way.
    const double last = std::clamp(stages[3], -kClipperLimit, kClipperLimit);
    stages[3] = last - kCubicWeight * (last * last * last);
}

// The states are sized from layout_, which must therefore stay declared before them.
Retro::Retro(float sampleRate, const kivmediatypes::AudioChannelLayout& layout)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      layout_(kFormats.LayoutOrNone(layout)),
      states_(layout_.size()) {
    UpdateAll();
}

void Retro::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate) || sampleRate == sampleRate_) return;
    sampleRate_ = sampleRate;
    // The tuning depends on the ratio of cutoff to sample rate, so a new rate makes the old one
    // stale.
    UpdateAll();
    Reset();
}

void Retro::SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout) {
    if (kFormats.TooManyChannels(layout.size()) || layout == layout_) return;
    layout_ = layout;
    // A new layout puts every channel at rest; the tuning does not depend on the layout and stays.
    states_.assign(layout_.size(), {});
}

void Retro::SetCutoff(float hz) {
    if (dsp::detail::TakeFinite(cutoffHz_, hz)) UpdateAll();
}

void Retro::SetResonance(float resonance) {
    if (dsp::detail::TakeFinite(resonance_, resonance)) UpdateAll();
}

void Retro::SetMode(unsigned mode) {
    mode_ = mode;
}

void Retro::Reset() {
    std::ranges::fill(states_, State{});
}

void Retro::ProcessInPlace(unsigned frames, float* const* channels,
                           const kivcore::utility::ChannelFlags& silent) {
    // Clearing stands outside the choice of mode, so it also happens when the filter is bypassed.
    dsp::detail::SilenceBadSamples(channels, states_.size(), frames, silent);
    dsp::detail::ProcessAdmitted(*this, frames, channels, silent);
}

void Retro::GetDisplayCoefficients(double* coeffs, float sampleRate, Mode mode, float cutoff,
                                   float /*resonance*/) {
    // Low-pass and high-pass are drawn at the scaled cutoff that UpdateAll() also uses, band-pass
    // at the plain one.
    if (mode == kLowPass) LowpassCoefficients(coeffs, sampleRate, kCutoffScale * cutoff, kDisplayQ);
    if (mode == kHighPass) HighpassCoefficients(coeffs, sampleRate, kCutoffScale * cutoff, kDisplayQ);
    if (mode == kBandPass) BandpassCoefficients(coeffs, sampleRate, cutoff, kDisplayBandQ);
}

float Retro::GetMaxCutoffFreq(float sampleRate) {
    // The cutoff at which UpdateAll() reaches its frequency limit: about 13483 Hz at 48 kHz.
    return sampleRate * kMaxFrequency / kCutoffScale;
}

// The polynomials are fits that keep the pitch and the strength of the resonance even across the range.
void Retro::UpdateAll() {
    // 1000 Hz at 48 kHz gives a frequency of about 0.0371 and a pole of about 0.0657. At 0 Hz the
    // pole is 0 and the stage feedback -1, so a stage just holds its value.
    const double frequency = utility::Clamped(kCutoffScale * cutoffHz_ / sampleRate_, 0, kMaxFrequency);
    const double rest = 1 - frequency;
    const double pole = frequency + 0.8 * frequency * rest;
    const double compensation = 1 + 0.5 * rest * (1 - rest + 5.6 * rest * rest);
    const float strength = kMaxResonance * resonance_;
    // A stage feedback of 2 * pole - 1 gives each stage a gain of 1 for a constant input, wherever
    // the cutoff is.
    tuning_ = {.pole = pole, .stageFeedback = pole + pole - 1, .resonanceFeedback = strength * compensation};
}

}  // namespace dsp::guitarsuite::retro

void dsp::detail::ProcessAdmitted(guitarsuite::retro::Retro& filter, unsigned frames, float* const* channels,
                                  const kivcore::utility::ChannelFlags& silent) {
    using namespace guitarsuite::retro;
    // The mode is tested once per block, not per sample, and the tuning is copied into the step.
    // An unknown mode matches none of the tests below, so neither samples nor states are touched.
    const auto run = [&](auto output) {
        guitarsuite::detail::RunRecursion(filter.states_, frames, channels, silent,
                                          [tuning = filter.tuning_, output](auto& state, double x) {
                                              state.Advance(tuning, x);
                                              return output(state);
                                          });
    };
    if (filter.mode_ == kLowPass) run([](const auto& s) { return s.stages[3]; });
    // After Advance(), `input` holds the sample with the resonance feedback already taken off.
    if (filter.mode_ == kHighPass) run([](const auto& s) { return s.input - s.stages[3]; });
    if (filter.mode_ == kBandPass)
        run([](const auto& s) { return kBandPassGain * (s.stages[2] - s.stages[3]); });
}
