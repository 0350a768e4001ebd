/*
 * Adds harmonics to audio in place with one of three shapers, chosen by mode_. The setters work
 * out the drives and the envelope speed ahead of time, and processing only reads them.
 * ProcessInPlace() cleans the samples, leaves when there is nothing to add, and otherwise hands
 * the block to a shaper. Retro and tape blend a shaped signal with the dry one, while tube
 * amplifies the dry signal and adds to it. Only tube carries state between blocks, in envelopes_.
 */
#include <zerizizerid/exciter/harmonic_exciter.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/transcendental.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/detail/rational_clip.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

namespace dsp::HarmonicExciter {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

constexpr float kMaxAmountDb = 15;

// Undriven, full scale reaches 0.8 of the way up the sine; the normaliser brings that back to full scale.
constexpr float kTapeRadians = 0.8f * (std::numbers::pi_v<float> / 2);
constexpr float kTapeNormalizer = 0.95105654f;
constexpr float kMaxTapeDriveDb = 10;
constexpr unsigned kChunkFrames = 256;

// At this amount tubeDrive_ is 1; each dB more adds half a dB, so 15 gives 4 dB.
constexpr float kTubeUnityAmountDb = 7;
constexpr float kTubeGainPerDb = 0.2f;
constexpr float kTubeHarmonicsGain = 0.02f;
constexpr float kEnvelopeFloor = 0.001f;
// The inverse of the floor, so the gain does not jump where the envelope crosses it.
constexpr float kMaxNormalizingGain = 1000;

}  // namespace

HarmonicExciter::HarmonicExciter(float sampleRate, int channels)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      channelCount_(kFormats.ChannelsOrNone(channels)) {
    UpdateChannelCount();
    UpdateSampleRate();
    SetAmount(0);
}

void HarmonicExciter::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate) || sampleRate == sampleRate_) return;
    sampleRate_ = sampleRate;
    UpdateSampleRate();
}

void HarmonicExciter::SetChannelCount(int channels) {
    if (kFormats.TooManyChannels(channels)) return;
    channels = std::max(channels, 0);
    if (channels == channelCount_) return;
    channelCount_ = channels;
    UpdateChannelCount();
}

void HarmonicExciter::SetAmount(float db) {
    if (!dsp::detail::TakeAtMost(amountDb_, db, dsp::detail::kHighestGainDb)) return;
    retroDrive_ = DbToGain(amountDb_);
    // Maps an amount of 15 to 10 dB, and 6 to 4 dB.
    tapeDrive_ = DbToGain(amountDb_ / kMaxAmountDb * kMaxTapeDriveDb);
    tubeDrive_ = DbToGain((amountDb_ - kTubeUnityAmountDb) * 0.5f);
}

void HarmonicExciter::SetMixPercent(float percent) {
    dsp::detail::TakeFinite(mixPercent_, percent);
}

void HarmonicExciter::SetMode(unsigned mode) {
    mode_ = mode;
}

void HarmonicExciter::ProcessInPlace(unsigned frames, float* const* channels) {
    // Comes before the early return, so an idle exciter cleans its input too. A NaN let through
    // would stay in a tube envelope, as each new value builds on the last.
    detail::SilenceBadSamples(channels, envelopes_.size(), frames);
    if (!(amountDb_ > 0) || mode_ > kTube) return;
    const kivaccelerate::DenormalGuard guard;
    if (mode_ == kRetro) ProcessInPlaceRetro(frames, channels);
    if (mode_ == kTape) ProcessInPlaceTape(frames, channels);
    if (mode_ == kTube) ProcessInPlaceTube(frames, channels);
}

void HarmonicExciter::ProcessInPlaceRetro(unsigned frames, float* const* channels) const {
    const float wet = WetShare();
    const float drive = retroDrive_;
    for (int channel = 0; channel < channelCount_; ++channel)
        for (float& x : std::span{channels[channel], frames})
            x = x * (1 - wet) + detail::RationalClip(drive * x) * wet;
}

void HarmonicExciter::ProcessInPlaceTape(unsigned frames, float* const* channels) const {
    const float wet = WetShare();
    std::array<float, kChunkFrames> shaped;
    for (int channel = 0; channel < channelCount_; ++channel) {
        for (std::size_t first = 0; first < frames; first += kChunkFrames) {
            // The last chunk takes the rest: 600 frames run as 256, 256 and 88.
            const std::size_t count = std::min<std::size_t>(kChunkFrames, frames - first);
            float* samples = channels[channel] + first;
            // Goes to a buffer, as the blend below still needs the dry samples. The sine folds
            // over when driven hard: at an amount of 15, full scale reaches 3.97 radians and comes
            // out shaped as -0.78.
            kivaccelerate::utility::MulConstant(count, samples, shaped.data(), kTapeRadians * tapeDrive_);
            kivaccelerate::utility::Sin(count, shaped.data(), shaped.data());
            for (std::size_t i = 0; i < count; ++i)
                samples[i] = shaped[i] / kTapeNormalizer * wet + samples[i] * (1 - wet);
        }
    }
}

// The shaper sees the signal divided by its envelope, so the share of harmonics does not depend on the level.
void HarmonicExciter::ProcessInPlaceTube(unsigned frames, float* const* channels) {
    const float linearGain = kTubeGainPerDb * amountDb_ * WetShare() + 1;
    const float harmonicsGain = kTubeHarmonicsGain * WetShare();
    for (std::size_t channel = 0; channel < envelopes_.size(); ++channel) {
        float envelope = envelopes_[channel];
        for (float& x : std::span{channels[channel], frames}) {
            envelope += (std::abs(x) - envelope) * envelopeCoefficient_;
            const float normalizingGain = envelope < kEnvelopeFloor ? kMaxNormalizingGain : 1 / envelope;
            const float driven = tubeDrive_ * x * normalizingGain;
            // Adds the square and cube of the driven signal, scaled back by the envelope. A steady
            // 0.5 at an amount of 7 and a wet share of 1 has driven = 1 and gives 0.5 * 2.4 + 0.5
            // * 0.02 * 2 = 1.22.
            x = x * linearGain + envelope * harmonicsGain * (driven * driven) * (driven + 1);
        }
        envelopes_[channel] = envelope;
    }
}

// A time constant of 0.46 ms at 44.1 kHz, which shortens slowly as the rate goes up.
void HarmonicExciter::UpdateSampleRate() {
    constexpr float kAnchorHz = 200;
    const float nyquistHz = sampleRate_ * 0.5f;
    // Grows more slowly than the rate. At 44.1 kHz it is about 5380 Hz and the coefficient 0.048;
    // at 88.2 kHz the coefficient is 0.039, so the envelope takes more samples but less time.
    const float speedHz = kAnchorHz * std::pow(nyquistHz / kAnchorHz, 0.7f);
    envelopeCoefficient_ = 1 - std::exp(speedHz * -0.2f / nyquistHz);
}

void HarmonicExciter::UpdateChannelCount() {
    // Keeps the envelopes of the remaining channels and starts added ones at 0. The size and
    // channelCount_ must stay equal, since the shapers loop over one or the other.
    envelopes_.resize(static_cast<std::size_t>(channelCount_));
}

}  // namespace dsp::HarmonicExciter
