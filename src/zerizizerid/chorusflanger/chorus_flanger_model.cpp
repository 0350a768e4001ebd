/*
 * Checks formats and settings, then runs the delay in place on the output arrays. Process() first
 * copies each channel that is not silent into its output, with bad samples replaced and a tiny
 * offset added, and dsp_ then works on those outputs alone. Most setters write a goal into
 * dsp_.target, which the next pass takes up or glides toward; the rest act on dsp_ directly. The
 * delay, its depth and its rate depend on each other, so a change to one derives the swing afresh.
 * A new format is stored before Reset(), because Configure() reads the stored values.
 */
#include <zerizizerid/chorusflanger/chorus_flanger_model.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace dsp::chorusflanger {
namespace {

constexpr auto kFormats = dsp::detail::kMaskedFormats;

constexpr int kInterpolatorPhases = 1024;
constexpr float kKernelWidth = 8;
constexpr float kFastestTransientSpeed = 99;
// At 48 kHz this lets the slow envelope climb by about 0.21 a frame, against about 0.0001 at a
// speed of 5, so it hardly ever trails the fast one.
constexpr float kInstantTransientSpeed = 10000;

/// A square wave of 256 samples, far below hearing, keeps the filters and envelopes off zero.
void CopyWithOffset(const float* in, float* out, unsigned frames, unsigned counter, std::size_t channel) {
    // Bit 7 flips every 128 samples. The period of 256 is also where the 8-bit counter wraps, so
    // the wave runs on across blocks without a jump.
    constexpr unsigned kHalfPeriodBit = 0x80;
    const float offset = channel % 2 == 0 ? 1e-10f : 2e-10f;
    for (unsigned k = 0; k < frames; ++k)
        out[k] = in[k] + (((counter + k) & kHalfPeriodBit) == 0 ? offset : -offset);
}

}  // namespace

ChorusFlangerModel::ChorusFlangerModel(float sampleRate, const kivmediatypes::AudioChannelLayout& layout,
                                       int maxBlockSize)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      layout_(kFormats.LayoutOrNone(layout)),
      maxBlockSize_(kFormats.HasMaximum(maxBlockSize) ? maxBlockSize : 0),
      interpolator_(kInterpolatorPhases) {
    // Has to come before Configure(), which sizes the history from the kernel length.
    interpolator_.SetKernel(kKernelWidth);
    Configure();
}

ChorusFlangerModel::ChorusFlangerModel(const ChorusFlangerModel&) = default;
ChorusFlangerModel::ChorusFlangerModel(ChorusFlangerModel&&) noexcept = default;
ChorusFlangerModel::~ChorusFlangerModel() = default;

void ChorusFlangerModel::Reset() {
    offsetCounter_ = 0;
    Configure();
}

void ChorusFlangerModel::Configure() {
    dsp_.Configure(static_cast<unsigned>(layout_.size()), sampleRate_, std::max(maxBlockSize_, 0),
                   interpolator_.GetKernelLength());
}

void ChorusFlangerModel::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate)) return;
    // The exchange stores the new rate before the comparison, so Reset() already works with it. An
    // equal rate keeps the history.
    if (std::exchange(sampleRate_, sampleRate) != sampleRate) Reset();
}

void ChorusFlangerModel::SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout) {
    if (kFormats.TooManyChannels(layout.size()) || layout == layout_) return;
    layout_ = layout;
    Reset();
}

void ChorusFlangerModel::SetMaxProcessingBlockSize(int maxBlockSize) {
    if (!kFormats.HasMaximum(maxBlockSize)) return;
    if (std::exchange(maxBlockSize_, maxBlockSize) != maxBlockSize) Reset();
}

void ChorusFlangerModel::Process(float** in, float** out, int frames,
                                 kivcore::utility::ChannelFlags inSilence,
                                 kivcore::utility::ChannelFlags& outSilence) {
    const kivaccelerate::DenormalGuard guard;
    // A negative frame count is taken as 0.
    const unsigned count = std::max(frames, 0);
    for (std::size_t c = 0; c < layout_.size(); ++c) {
        if (inSilence.Test(c)) {
            // The input is not read here. What the output array holds goes into the delay, without
            // the offset.
            dsp::detail::SilenceBadSamples({out[c], count});
            continue;
        }
        // A bad sample becomes silence first, and then takes the offset like any other.
        const float* admitted = dsp::detail::AdmitIntoOutput({in[c], count}, out[c]);
        // Input and output may be the same array, which works because each sample depends only on
        // the one at its own index.
        CopyWithOffset(admitted, out[c], count, offsetCounter_, c);
        // Waiting for the last channel lets all channels of a block start at the same phase. The
        // cast keeps the count within one period: 200 + 100 becomes 44.
        if (c + 1 == layout_.size()) offsetCounter_ = static_cast<std::uint8_t>(offsetCounter_ + count);
    }
    dsp_.ProcessBlock(interpolator_, out, count);
    outSilence = inSilence;
}

void ChorusFlangerModel::CorrectMinDelay() {
    // No swing needs no room, even at a rate of 0.
    const float swing = std::exp2(depthSemitones_ * (1.0f / 12)) - 1;
    // The least delay that leaves room for the swing. One semitone is a ratio change of 0.0595,
    // which at 2 Hz needs 0.0595 / 24 s, or 2.48 ms.
    minDelaySeconds_ = swing == 0 ? 0 : swing / (rateHz_ * 12);
    dsp_.target.voice.delaySeconds = std::max(minDelaySeconds_, delayMs_ * 0.001f);
}

void ChorusFlangerModel::UpdateSwing() {
    // Must run first, as the depth is derived from the minimum it sets. With 2.48 ms needed, a
    // delay of 10 ms gets a depth of 0.248; one of 2 ms is raised to 2.48 ms and gets the full
    // depth of 1, where the swing just touches zero delay.
    CorrectMinDelay();
    dsp_.target.voice.depth = std::min(1.0f, minDelaySeconds_ / (0.001f * delayMs_));
}

void ChorusFlangerModel::SetDelay(unsigned voice, float ms) {
    if (voice == 0 && dsp::detail::TakeFinite(delayMs_, ms)) UpdateSwing();
}

void ChorusFlangerModel::SetDelayModDepth(unsigned voice, float semitones) {
    if (voice == 0 && dsp::detail::TakeFinite(depthSemitones_, semitones)) UpdateSwing();
}

void ChorusFlangerModel::SetDelayModRate(unsigned voice, float hz) {
    if (voice != 0 || !dsp::detail::TakeFinite(rateHz_, hz)) return;
    dsp_.target.voice.rateHz = hz;
    // A slower swing needs more delay for the same pitch change: one semitone takes 2.48 ms at 2
    // Hz but 4.96 ms at 1 Hz.
    UpdateSwing();
}

void ChorusFlangerModel::SetWetGain(unsigned voice, float gain) {
    if (voice == 0) dsp::detail::TakeFinite(dsp_.target.voice.wetGain, gain);
}

void ChorusFlangerModel::SetGainModDepth(unsigned voice, float depth) {
    if (voice == 0) dsp::detail::TakeFinite(dsp_.target.voice.gainModDepth, depth);
}

void ChorusFlangerModel::SetGainModRate(unsigned voice, float hz) {
    if (voice == 0) dsp::detail::TakeFinite(dsp_.target.voice.gainModRateHz, hz);
}

void ChorusFlangerModel::SetDistAmount(unsigned voice, float amount) {
    if (voice == 0) dsp::detail::TakeFinite(dsp_.target.voice.saturation, amount);
}

void ChorusFlangerModel::SetDryGain(float gain) {
    dsp::detail::TakeFinite(dsp_.target.dryGain, gain);
}

void ChorusFlangerModel::SetFeedbackGain(float gain) {
    dsp::detail::TakeWithin(dsp_.target.feedback, gain, -1, 1);
}

// Below 0 the smoothers of the cutoffs would grow without end; at 0 they stand still.
void ChorusFlangerModel::SetLowCutoff(float cutoff) {
    if (std::isfinite(cutoff)) dsp_.SetLowCutoff(std::max(cutoff, 0.0f));
}

void ChorusFlangerModel::SetHighCutoff(float cutoff) {
    if (std::isfinite(cutoff)) dsp_.SetHighCutoff(std::max(cutoff, 0.0f));
}

// A negative speed would sink the slow envelopes without end.
void ChorusFlangerModel::SetTransSpeed(float speed) {
    // std::max would pass a NaN on, and an infinity would count as the fastest speed, so both are
    // refused first.
    if (std::isfinite(speed))
        dsp_.transientSpeed = speed > kFastestTransientSpeed ? kInstantTransientSpeed : std::max(speed, 0.0f);
}

void ChorusFlangerModel::SetTransEnhDry(float amount) {
    dsp::detail::TakeFinite(dsp_.dryEnhancement, amount);
}

void ChorusFlangerModel::SetTransEnhWet(float amount) {
    dsp::detail::TakeFinite(dsp_.wetEnhancement, amount);
}

void ChorusFlangerModel::SetPitchShift(bool on) {
    dsp_.pitchMode = on;
}

void ChorusFlangerModel::SetPreMono(bool on) {
    dsp_.preMono = on;
}

}  // namespace dsp::chorusflanger
