/*
 * Runs each channel through a resonant pre-filter and then through a fixed all-pole filter that
 * imprints a vowel. ProcessInPlace() cleans the input, then applies both stages in place, so the
 * second reads what the first wrote. Each channel has its own history of formant outputs, and the
 * number of histories also serves as the channel count. The rate and the layout are therefore
 * changed together with the pre-filter and the histories, while the other settings are passed on
 * or stored.
 */
#include <zerizizerid/guitarsuite/talk_box.h>

#include <zerizizerid/guitarsuite/detail/recursion.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <utility>

namespace dsp::guitarsuite::talkbox {
namespace {

constexpr auto kFormats = dsp::detail::kMaskedFormats;

// This must equal the length of TalkBox::History, or Speak() will not accept the history.
constexpr std::size_t kPoles = 10;

// The feedback factors follow the order of the history: the first one multiplies the newest
// output.
struct Vowel {
    double inputGain;
    std::array<double, kPoles> feedback;
};

// The factors are fixed per sample, not per hertz, so at 88.2 kHz each formant lies at twice the
// frequency it has at 44.1 kHz.
constexpr std::array<Vowel, 5> kVowels{{
    {8.11044e-06,
     {8.943665402, -36.83889529, 92.01697887, -154.337906, 181.6233289, -151.8651235, 89.09614114,
      -35.10298511, 8.388101016, -0.923313471}},
    {4.36215e-06,
     {8.90438318, -36.55179099, 91.05750846, -152.422234, 179.1170248, -149.6496211, 87.78352223,
      -34.60687431, 8.282228154, -0.914150747}},
    {3.33819e-06,
     {8.893102966, -36.49532826, 90.96543286, -152.4545478, 179.4835618, -150.315433, 88.43409371,
      -34.98612086, 8.407803364, -0.932568035}},
    {1.13572e-06,
     {8.994734087, -37.2084849, 93.22900521, -156.6929844, 184.596544, -154.3755513, 90.49663749,
      -35.58964535, 8.478996281, -0.929252233}},
    {4.09431e-07,
     {8.997322763, -37.20218544, 93.11385476, -156.2530937, 183.7080141, -153.2631681, 89.59539726,
      -35.12454591, 8.338655623, -0.910251753}},
}};

// A fold in place of a loop, so that the shift of the history costs no more than a few register moves.
template <std::size_t... Pole>
double Speak(const Vowel& vowel, std::array<double, kPoles>& history, double sample,
             std::index_sequence<Pole...>) {
    // The output is the scaled input plus ten weighted earlier outputs. It has to be computed
    // before the history moves.
    const double out = ((vowel.inputGain * sample) + ... + (vowel.feedback[Pole] * history[Pole]));
    // Each swap stores the newer value and picks up the older one for the next slot: a history
    // that starts a, b, c then starts out, a, b, and the oldest value drops off the end.
    double newer = out;
    (std::swap(newer, history[Pole]), ...);
    return out;
}

}  // namespace

// Members are initialised in the order of their declaration, so the pre-filter and the histories
// get the rate and layout already admitted here, not the raw arguments. Keep that order in the
// class.
TalkBox::TalkBox(float sampleRate, const kivmediatypes::AudioChannelLayout& layout)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      layout_(kFormats.LayoutOrNone(layout)),
      preFilter_(sampleRate_, layout_),
      histories_(layout_.size()) {}

void TalkBox::SetSampleRate(float sampleRate) {
    // Setting the present rate again returns early, so it does not cut off a ringing filter.
    if (!kFormats.HasRate(sampleRate) || sampleRate == sampleRate_) return;
    sampleRate_ = sampleRate;
    preFilter_.SetSampleRate(sampleRate);
    Reset();
}

void TalkBox::SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout) {
    if (kFormats.TooManyChannels(layout.size()) || layout == layout_) return;
    layout_ = layout;
    preFilter_.SetAudioChannelLayout(layout);
    // This clears every history, even if the new layout has as many channels as the old one.
    histories_.assign(layout_.size(), {});
}

void TalkBox::SetCutoff(float hz) {
    preFilter_.SetCutoff(hz);
}

void TalkBox::SetResonance(float resonance) {
    preFilter_.SetResonance(resonance);
}

void TalkBox::SetFilterMode(unsigned mode) {
    preFilter_.SetMode(mode);
}

void TalkBox::SetVowelMode(unsigned vowel) {
    // ProcessFormants() indexes the table without a check and relies on this clamp.
    vowel_ = vowel < kVowels.size() ? vowel : 0;
}

void TalkBox::Reset() {
    preFilter_.Reset();
    std::ranges::fill(histories_, History{});
}

void TalkBox::ProcessInPlace(unsigned frames, float* const* channels,
                             const kivcore::utility::ChannelFlags& silent) {
    // This must come before the filters: a NaN that entered a history would feed back into every
    // later output until a reset.
    dsp::detail::SilenceBadSamples(channels, histories_.size(), frames, silent);
    ProcessPreFilter(frames, channels, silent);
    ProcessFormants(frames, channels, silent);
}

void TalkBox::GetDisplayCoefficients(double* coeffs, float sampleRate, FilterMode mode, float cutoff,
                                     float resonance) {
    // The mode is converted by its number, so FilterMode and retro::Mode have to agree on their
    // values.
    retro::Retro::GetDisplayCoefficients(coeffs, sampleRate, static_cast<retro::Mode>(mode), cutoff,
                                         resonance);
}

float TalkBox::GetMaxCutoffFreq(float sampleRate) {
    return retro::Retro::GetMaxCutoffFreq(sampleRate);
}

void TalkBox::ProcessPreFilter(unsigned frames, float* const* channels,
                               const kivcore::utility::ChannelFlags& silent) {
    dsp::detail::ProcessAdmitted(preFilter_, frames, channels, silent);
}

void TalkBox::ProcessFormants(unsigned frames, float* const* channels,
                              const kivcore::utility::ChannelFlags& silent) {
    // The vowel is looked up once per call, so a new one takes effect from the next block.
    const Vowel& vowel = kVowels[vowel_];
    detail::RunRecursion(histories_, frames, channels, silent, [&vowel](History& history, double sample) {
        return Speak(vowel, history, sample, std::make_index_sequence<kPoles>{});
    });
}

}  // namespace dsp::guitarsuite::talkbox
