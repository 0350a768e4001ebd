/*
 * Runs the signal through a look-ahead streamer that drives the peak limiter, then raises every
 * channel by one constant gain. Format changes go to the streamer, while threshold, character and
 * inter-sample detection go straight to the limiter. The gain is derived from margin and
 * threshold, so a change of either must renew it.
 */
#include <zerizizerid/dynamics/tube_limiter.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/dynamics/detail/limiter_math.h>
#include <zerizizerid/dynamics/detail/look_ahead_streamer.h>
#include <zerizizerid/dynamics/detail/setting_spans.h>
#include <zerizizerid/dynamics/simple_pdr_limiter.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/rounding.h>

#include <utility>

namespace dsp::TubeLimiter {
namespace {

// Maps characters 0 to 10 onto the limiter's behaviours 0 to 1.5; the initial 4 becomes 0.6.
constexpr float kBehaviorPerCharacter = 0.15f;

constexpr auto kFormats = dsp::detail::kSimpleLimiterFormats;

}  // namespace

TubeLimiter::TubeLimiter(int maxBlockSize, float sampleRate, int numChannels)
    : maxBlockSize_(kFormats.MaximumOr(kFormats.ChannelsOrNone(numChannels), maxBlockSize, 0)),
      sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      numChannels_(kFormats.ChannelsOrNone(numChannels)),
      limiter_(kivcore::utility::MakeCounted<SimplePDRLimiter>()),
      streamer_(kivcore::utility::MakeCounted<LookAheadStreamer>(limiter_.get())) {
    UpdateAudioConfig();
    // The limiter starts with settings of its own, -3 dBFS and 0.5, so this object's 0 dBFS and
    // character 4 must be handed over here.
    SetThreshold(thresholdDb_);
    SetCharacter(character_);
}

// These are defined here because the header only forward-declares the limiter and the streamer,
// and releasing them needs the full types.
TubeLimiter::TubeLimiter(const TubeLimiter&) = default;
TubeLimiter::TubeLimiter(TubeLimiter&&) noexcept = default;
TubeLimiter& TubeLimiter::operator=(const TubeLimiter&) = default;
TubeLimiter& TubeLimiter::operator=(TubeLimiter&&) noexcept = default;
TubeLimiter::~TubeLimiter() = default;

void TubeLimiter::SetMaxProcessingBlockSize(int maxBlockSize) {
    // The limit depends on the channel count: 2^26 samples over 1024 channels leave at most 65536
    // frames.
    if (!kFormats.HasMaximumFor(numChannels_, maxBlockSize)) return;
    if (std::exchange(maxBlockSize_, maxBlockSize) != maxBlockSize) UpdateAudioConfig();
}

void TubeLimiter::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate)) return;
    if (std::exchange(sampleRate_, sampleRate) != sampleRate) UpdateAudioConfig();
}

void TubeLimiter::SetChannelCount(int numChannels) {
    if (kFormats.TooManyChannels(numChannels, maxBlockSize_)) return;
    // Clamping before the comparison makes -1 equal to 0, so an object without channels is not set
    // up again.
    numChannels = std::max(numChannels, 0);
    if (std::exchange(numChannels_, numChannels) != numChannels) UpdateAudioConfig();
}

void TubeLimiter::UpdateAudioConfig() {
    streamer_->SetMode(numChannels_, SaturatingCast(sampleRate_), maxBlockSize_);
}

void TubeLimiter::SetThreshold(float thresholdDb) {
    if (!detail::TakeThresholdDb(thresholdDb_, thresholdDb)) return;
    // Passes on the stored value, which may have been clamped, so that the limiter and the make-up
    // gain work from the same threshold.
    limiter_->SetThreshold(thresholdDb_);
    UpdateMakeupGain();
}

void TubeLimiter::SetMargin(float marginDb) {
    if (detail::TakeGainDb(marginDb_, marginDb)) UpdateMakeupGain();
}

void TubeLimiter::UpdateMakeupGain() {
    // With a threshold of -6 and a margin of -1 dB this is +5 dB: peaks held at -6 dBFS come out
    // at -1.
    makeupGain_ = DbToGain(marginDb_ - thresholdDb_);
}

void TubeLimiter::SetCharacter(float character) {
    if (detail::TakeFinite(character_, character)) limiter_->SetBehavior(kBehaviorPerCharacter * character);
}

void TubeLimiter::SetPreventIntersampleClips(bool prevent) {
    preventIntersampleClips_ = prevent;
    limiter_->EnableAnalogDetection(prevent);
}

void TubeLimiter::Process(unsigned numFrames, const float* const* in, float* const* out) {
    if (numChannels_ == 0) return;
    const kivaccelerate::DenormalGuard guard;
    streamer_->Process(in, static_cast<int>(numFrames), out);
    // The gain has to follow the limiter, whose threshold refers to the level of the input.
    for (int c = 0; c < numChannels_; ++c)
        kivaccelerate::utility::MulConstant_InPlace(numFrames, out[c], makeupGain_);
}

unsigned TubeLimiter::GetSystemDelay() const {
    return static_cast<unsigned>(streamer_->GetSystemDelay());
}

void TubeLimiter::Reset() {
    streamer_->Reset();
}

}  // namespace dsp::TubeLimiter
