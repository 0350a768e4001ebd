#include <zerizizerid/phaser/complex_phaser.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/ordinary_samples.h>
#include <kivaccelerate/transcendental.h>
#include <zerizizerid/phaser/detail/sweep.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace dsp::complexphaser {
namespace {

constexpr auto kFormats = dsp::detail::kMaskedFormats;

namespace vec = kivaccelerate::utility;
using kivcore::utility::ChannelFlags;
using enum kivmediatypes::AudioChannelDescription;

constexpr float kTurn = 2 * std::numbers::pi_v<float>;
constexpr std::size_t kMaxStages = 6;
constexpr std::size_t kChunkFrames = 256;

/// The largest radius and feedback below 1, beyond which the stages and their loop would grow without end.
constexpr float kLargestRadius = 0.99999994f;
constexpr float kLargestFeedbackPercent = 99.99999f;

/// Beyond this a stage's state gives no float output. A sweep that is fast for its sample rate swings the
/// all-passes from frame to frame, and that can make them grow: a top, far end or rate far beyond the range
/// within as little as a second, and the range itself, with a top near half the rate and the poles near the
/// circle, over seconds.
constexpr double kLargestState = std::numeric_limits<float>::max();

/// The phase within one turn.
float Wrapped(float phase) {
    const float turns = std::fmod(phase, kTurn);
    const float wrapped = turns < 0 ? turns + kTurn : turns;
    return wrapped >= 0 && wrapped < kTurn ? wrapped : 0.0f;
}

}  // namespace

/// The section (outer + middle z^-1 + z^-2) / (1 + middle z^-1 + outer z^-2), in transposed direct form.
struct ComplexPhaserAllpass {
    double s1 = 0;
    double s2 = 0;

    float Process(double input, double outer, double middle) {
        const double output = outer * input + s1;
        s1 = middle * input + s2 - middle * output;
        s2 = input - outer * output;
        return static_cast<float>(output);
    }
};

struct ComplexPhaser::Chain {
    double outer = 0;
    double middle = 0;
    std::array<ComplexPhaserAllpass, kMaxStages> stages{};
};

inline float ComplexPhaser::Lfo::Next() {
    const float now = phase;
    phase += increment;
    if (phase >= kTurn) phase -= kTurn;
    // A negative rate, or one beyond the sample rate, takes the phase out of the turn, where a float would
    // soon lose it.
    if (!(phase >= 0 && phase < kTurn)) phase = Wrapped(phase);
    return now;
}

ComplexPhaser::ComplexPhaser(float sampleRate, const kivmediatypes::AudioChannelLayout& layout)
    : sampleRate_(
          sampleRate == 0 ? 0 : static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      layout_(kFormats.LayoutOrNone(layout)) {
    UpdateChannelConfig();
}

ComplexPhaser::ComplexPhaser(const ComplexPhaser&) = default;
ComplexPhaser::ComplexPhaser(ComplexPhaser&&) noexcept = default;
ComplexPhaser::~ComplexPhaser() = default;

void ComplexPhaser::SetSampleRate(float sampleRate) {
    if ((sampleRate != 0 && !kFormats.HasRate(sampleRate)) || sampleRate == sampleRate_) return;
    sampleRate_ = sampleRate;
    for (unsigned index = 0; index < channels_.size(); ++index)
        if (channels_[index].lfo.started) SetRate(index, GetRate(index));
    UpdateAllpassFilters();
}

void ComplexPhaser::SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout) {
    if (kFormats.TooManyChannels(layout.size()) || layout == layout_) return;
    layout_ = layout;
    UpdateChannelConfig();
}

void ComplexPhaser::SetGain(float db) {
    if (dsp::detail::TakeAtMost(gainDb_, db, dsp::detail::kHighestGainDb)) gain_ = DbToGain(gainDb_);
}

void ComplexPhaser::SetDryoutPercent(float percent) {
    dsp::detail::TakeFinite(dryOutPercent_, percent);
}

void ComplexPhaser::SetPhaseDiff(float degrees) {
    if (dsp::detail::TakeFinite(phaseDiffDegrees_, degrees)) UpdatePhaseOffsets();
}

void ComplexPhaser::SetR(unsigned index, float radius) {
    if (index < channels_.size())
        dsp::detail::TakeWithin(channels_[index].settings.radius, radius, -kLargestRadius, kLargestRadius);
}

void ComplexPhaser::SetFeedbackPercent(unsigned index, float percent) {
    if (index < channels_.size())
        dsp::detail::TakeWithin(channels_[index].settings.feedbackPercent, percent, -kLargestFeedbackPercent,
                                kLargestFeedbackPercent);
}

void ComplexPhaser::SetRate(unsigned index, float hz) {
    if (index >= channels_.size() || !std::isfinite(hz)) return;
    Channel& channel = channels_[index];
    channel.settings.rateHz = hz;
    channel.lfo.increment = sampleRate_ != 0 ? kTurn * hz / sampleRate_ : 0.0f;
    channel.lfo.started = true;
}

void ComplexPhaser::Set(unsigned index, float Settings::*field, float value) {
    if (index < channels_.size()) dsp::detail::TakeFinite(channels_[index].settings.*field, value);
}

float ComplexPhaser::Get(unsigned index, float Settings::*field) const {
    return index < channels_.size() ? channels_[index].settings.*field : 0.0f;
}

void ComplexPhaser::Reset() {
    for (Channel& channel : channels_) {
        channel.lfo.phase = 0;
        channel.lastOutput = 0;
        channel.chain->stages.fill({});
    }
}

void ComplexPhaser::UpdateChannelConfig() {
    constexpr std::array<Settings, 2> kDefaults{
        {{50, 0, 14000, 0.95f, 50, 0.5f}, {50, 0, 9000, 0.92f, 70, 1.3f}}};

    excludedChannel_ = std::ranges::find(layout_, kLowFrequency) - layout_.begin();
    isStereo_ = layout_ == kivmediatypes::CreateStereoChannelLayout();
    is51_ = layout_ == kivmediatypes::CreateBroadcast51ChannelLayout() ||
            layout_ == kivmediatypes::CreateLegacy51ChannelLayout();

    const std::size_t existing = channels_.size();
    channels_.resize(layout_.size());
    for (std::size_t c = existing; c < channels_.size(); ++c) {
        if (c < kDefaults.size()) channels_[c].settings = kDefaults[c];
        channels_[c].chain = std::make_shared<Chain>();
    }
    UpdatePhaseOffsets();
    UpdateAllpassFilters();
}

void ComplexPhaser::UpdatePhaseOffsets() {
    const float full = isStereo_ || is51_ ? phaseDiffDegrees_ / 180 : 0.0f;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const bool isLeft = layout_[c] == kLeft || layout_[c] == kLeftSurround;
        channels_[c].phaseOffset = isLeft ? full : layout_[c] == kCenter ? full * 0.5 : 0.0;
    }
}

void ComplexPhaser::UpdateAllpassFilters() {
    double middle = 0;
    for (std::size_t c = 0; c < channels_.size(); ++c) Tune(c, false, {&middle, 1});
}

bool ComplexPhaser::IsProcessed(std::size_t channel, ChannelFlags skipped) const {
    return !skipped.Test(channel) && !(is51_ && channel == excludedChannel_);
}

void ComplexPhaser::Process(float** in, float** out, int frames, ChannelFlags inSilence,
                            ChannelFlags& outSilence) {
    const kivaccelerate::DenormalGuard guard;
    const std::size_t total = std::max(frames, 0);
    std::array<double, kChunkFrames> storage;
    for (std::size_t first = 0; first < total; first += kChunkFrames) {
        const std::span middles{storage.data(), std::min(kChunkFrames, total - first)};

        // Channel 0 comes last, because synced channels read its LFO before it moves.
        for (std::size_t c = channels_.size(); c-- > 0;) {
            Tune(c, IsProcessed(Leader(c), inSilence), middles);
            if (IsProcessed(c, inSilence))
                Filter(c, middles, in[c] + first, out[c] + first);
            else if (!inSilence.Test(c))
                vec::CopyOrdinary(middles.size(), in[c] + first, out[c] + first);
        }
    }
    outSilence = inSilence;
}

void ComplexPhaser::Tune(std::size_t channel, bool lfoRuns, std::span<double> middles) {
    Chain& chain = *channels_[channel].chain;
    if (channel == excludedChannel_) {
        std::ranges::fill(middles, chain.middle);
        return;
    }
    const Settings& settings = channels_[Leader(channel)].settings;
    Lfo lfo = channels_[Leader(channel)].lfo;
    if (!lfoRuns) lfo.increment = 0;
    for (double& phase : middles) phase = lfo.Next();

    detail::ShapeLfo(sweepShape_, channels_[channel].phaseOffset, middles);
    detail::SweepFrequency(sweepStep_, settings.hz, settings.depthPercent, middles);

    const double radius = settings.radius;
    const double radiansPerHz = sampleRate_ != 0 ? double{kTurn} / sampleRate_ : 0.0;
    vec::MulConstant_InPlace(middles.size(), middles.data(), radiansPerHz);
    vec::Cos(middles.size(), middles.data(), middles.data());
    vec::MulConstant_InPlace(middles.size(), middles.data(), -2 * radius);
    chain.outer = radius * radius;
    chain.middle = middles.back();
}

void ComplexPhaser::Filter(std::size_t channel, std::span<const double> middles, const float* in,
                           float* out) {
    const Settings& settings = channels_[Leader(channel)].settings;
    const float feedback = settings.feedbackPercent * 0.01f;
    const float wetGain = settings.wetPercent * 0.01f;
    const float dryGain = dryOutPercent_ * 0.01f;

    // Each output sample is written after its input sample is read, so a copy of the input may lie in `out`.
    in = dsp::detail::AdmitIntoOutput({in, middles.size()}, out);
    Channel& state = channels_[channel];
    const std::span stages{state.chain->stages.data(), std::min<std::size_t>(stageCount_, kMaxStages)};
    const double outer = state.chain->outer;
    Lfo lfo = state.lfo;
    float wet = state.lastOutput;
    // From a sample that the all-passes would take beyond a float, the rest of this stretch is the dry signal
    // alone, and the chain starts the next stretch from silence.
    bool overflowed = false;
    for (std::size_t i = 0; i < middles.size(); ++i) {
        const float dry = in[i];
        if (!overflowed) {
            wet = feedback * wet + dry;
            for (ComplexPhaserAllpass& stage : stages) wet = stage.Process(wet, outer, middles[i]);
            const float mixed = (dryGain * dry + wetGain * wet) * gain_;
            overflowed = !std::isfinite(mixed);
            out[i] = overflowed ? dryGain * dry * gain_ : mixed;
        } else {
            out[i] = dryGain * dry * gain_;
        }
        lfo.Next();
    }
    state.lastOutput = wet;
    state.lfo = lfo;
    const auto grown = [](const ComplexPhaserAllpass& stage) {
        return !(std::abs(stage.s1) <= kLargestState && std::abs(stage.s2) <= kLargestState);
    };
    if (overflowed || std::ranges::any_of(stages, grown)) {
        state.chain->stages.fill({});
        state.lastOutput = 0;
    }
}

}  // namespace dsp::complexphaser
