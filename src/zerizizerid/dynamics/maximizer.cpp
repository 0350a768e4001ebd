/*
 * Limits a block in place and then raises it by the make-up gain. Process() silences bad samples
 * and picks one of two chains. The soft and brickwall modes work in short pieces: pre-delay, one
 * peak per frame over the channels, a gain curve from the peaks, look-ahead delay, multiplication.
 * The digital modes leave the limiting to the owned PDRLimiter, which has a delay line of its own.
 * A change of format or mode ends in Reset(), so that neither chain starts with leftovers.
 */
#include <zerizizerid/dynamics/maximizer.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/dynamics/detail/limiter_math.h>
#include <zerizizerid/dynamics/detail/setting_spans.h>
#include <zerizizerid/dynamics/pdr_limiter.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/detail/pieces.h>

#include <array>
#include <utility>

namespace dsp {
namespace {

namespace vec = kivaccelerate::utility;

constexpr auto kFormats = detail::kPdrLimiterFormats;

constexpr std::size_t kPreDelayFrames = 63;
constexpr std::size_t kLookAheadFrames = detail::MaximizerGain::kLookAheadFrames;

/// Calls `process(first, scratch)` for consecutive pieces of a block; `scratch` is as long as the piece.
template <class Process>
void ForEachPiece(std::size_t frames, Process process) {
    // A fixed piece keeps the scratch row on the stack, whatever the block length. 1200 frames
    // make pieces of 512, 512 and 176, and 0 frames make none.
    constexpr std::size_t kPieceFrames = 512;
    std::array<float, kPieceFrames> scratch;
    for (std::size_t first = 0; first < frames; first += kPieceFrames)
        process(first, std::span{scratch.data(), std::min(kPieceFrames, frames - first)});
}

}  // namespace

MaximizerDSP::MaximizerDSP(int maxBlockSize, float sampleRate, int numChannels)
    : maxBlockSize_(
          detail::UsableMaximum(kFormats.MaximumOr(kFormats.ChannelsOrNone(numChannels), maxBlockSize, 1))),
      sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, detail::kFallbackRate))),
      numChannels_(kFormats.ChannelsOrNone(numChannels)),
      limiter_(std::make_unique<PDRLimiter>()) {
    // This must precede UpdateAudioConfig(), where the limiter's SetMode() hands the flag on to
    // its envelopes.
    limiter_->blendMatters_ = false;
    UpdateAudioConfig();
    // The setters run on the stored defaults to fill what derives from them: the linear threshold,
    // the make-up gain and the times, which need sampleRate_. The limiter also gets 0 dB here in
    // place of its own default of -3.
    SetThreshold(thresholdDb_);
    SetAttack(attackMs_);
    SetRelease(releaseMs_);
}

// Defined here because the header only forward-declares PDRLimiter, and deleting it through the
// unique_ptr needs the complete type.
MaximizerDSP::~MaximizerDSP() = default;

void MaximizerDSP::UpdateAudioConfig() {
    gainComputer_.SetSampleRate(sampleRate_);
    delays_.resize(static_cast<std::size_t>(numChannels_));
    limiter_->SetMode(numChannels_, SaturatingCast(sampleRate_), maxBlockSize_);
    Reset();
}

void MaximizerDSP::Reset() {
    for (ChannelDelays& delays : delays_) {
        delays.preDelay.Init(kPreDelayFrames);
        delays.lookAhead.Init(kLookAheadFrames);
    }
    gainComputer_.Reset();
    limiter_->Reset();
    histogram_.Reset();
    smallestGain_ = 1;
    gainNews_ = true;
}

void MaximizerDSP::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate)) return;
    if (std::exchange(sampleRate_, sampleRate) != sampleRate) UpdateAudioConfig();
}

void MaximizerDSP::SetChannelCount(int numChannels) {
    if (kFormats.TooManyChannels(numChannels, maxBlockSize_)) return;
    numChannels = std::max(numChannels, 0);
    if (std::exchange(numChannels_, numChannels) != numChannels) UpdateAudioConfig();
}

void MaximizerDSP::SetMaxProcessingBlockSize(int maxBlockSize) {
    if (!kFormats.HasMaximumFor(numChannels_, maxBlockSize)) return;
    const int largest = detail::UsableMaximum(maxBlockSize);
    if (std::exchange(maxBlockSize_, largest) != largest) UpdateAudioConfig();
}

void MaximizerDSP::SetMode(Mode mode) {
    mode_ = mode;
    if (mode == kDigital || mode == kDigitalDoubleEnvelope)
        limiter_->EnableDoubleEnvelope(mode == kDigitalDoubleEnvelope);
    Reset();
}

void MaximizerDSP::SetThreshold(float thresholdDb) {
    if (!detail::TakeThresholdDb(thresholdDb_, thresholdDb)) return;
    // From here on the stored value counts, since it may have been clamped. The gain computer
    // takes it as a linear gain, the limiter in dB.
    gainSettings_.threshold = DbToGain(thresholdDb_);
    limiter_->SetThreshold(thresholdDb_);
    UpdateMakeupGain();
}

void MaximizerDSP::SetMargin(float marginDb) {
    if (detail::TakeGainDb(marginDb_, marginDb)) UpdateMakeupGain();
}

void MaximizerDSP::SetRatio(float ratio) {
    detail::TakeFinite(ratio_, ratio);
}

void MaximizerDSP::UpdateMakeupGain() {
    // Peaks held at the threshold come out at the margin. With a threshold of -12 dB and a margin
    // of -1 dB the make-up is 11 dB, a factor of about 3.55.
    makeupGain_ = DbToGain(marginDb_ - thresholdDb_);
}

void MaximizerDSP::SetAttack(float attackMs) {
    if (detail::TakeFinite(attackMs_, attackMs)) gainSettings_.attack = {attackMs, sampleRate_};
}

void MaximizerDSP::SetRelease(float releaseMs) {
    if (detail::TakeFinite(releaseMs_, releaseMs)) gainSettings_.release = {releaseMs, sampleRate_};
}

void MaximizerDSP::SetPreventIntersampleClips(bool prevent) {
    limiter_->EnableAnalogDetection(prevent);
}

unsigned MaximizerDSP::GetSystemDelay() const {
    if (bypass_) return 0;
    if (mode_ == kSoft || mode_ == kBrickwall) return kPreDelayFrames + kLookAheadFrames;
    return limiter_->GetLatency();
}

bool MaximizerDSP::GetGainReduction(float& gain) {
    gain = std::exchange(smallestGain_, 1.0f);
    return std::exchange(gainNews_, false);
}

void MaximizerDSP::MeterGain(float gain) {
    // Equality is included so that audio without any reduction is news too: after a read
    // smallestGain_ is 1, and a gain of 1 still sets the flag.
    if (gain <= smallestGain_) {
        smallestGain_ = gain;
        gainNews_ = true;
    }
}

const unsigned* MaximizerDSP::GetHistogram() const {
    return histogram_.Counts();
}

bool MaximizerDSP::IsHistogramNewData() {
    return histogram_.TakeNews();
}

void MaximizerDSP::ResetHistogram() {
    histogram_.Reset();
}

void MaximizerDSP::Process(unsigned numFrames, float* const* buffers) {
    if (bypass_ || delays_.empty()) return;
    const kivaccelerate::DenormalGuard guard;
    const std::span channels{buffers, delays_.size()};
    // Done once, ahead of the modes, so that no delay or detector takes in a bad sample, and
    // ProcessDigital() can use the limiter's entry for admitted input.
    detail::SilenceBadSamples(buffers, channels.size(), numFrames);
    switch (mode_) {
        case kSoft: return ProcessSoft(numFrames, channels);
        case kBrickwall: return ProcessBrickwall(numFrames, channels);
        case kDigital:
        case kDigitalDoubleEnvelope: return ProcessDigital(numFrames, channels);
    }
}

void MaximizerDSP::ProcessSoft(unsigned numFrames, std::span<float* const> channels) {
    ForEachPiece(numFrames, [&](std::size_t first, std::span<float> curve) {
        FindPreDelayedPeaks(channels, first, curve);
        gainComputer_.Soft(curve, gainSettings_);
        ApplyGains(channels, first, curve);
    });
}

void MaximizerDSP::ProcessBrickwall(unsigned numFrames, std::span<float* const> channels) {
    ForEachPiece(numFrames, [&](std::size_t first, std::span<float> curve) {
        FindPreDelayedPeaks(channels, first, curve);
        // The histogram must read the row first, since Brickwall() overwrites the peaks with
        // gains.
        if (HistogramRuns()) histogram_.Add(curve);
        gainComputer_.Brickwall(curve, gainSettings_);
        MeterGain(vec::Min(curve.size(), curve.data()));
        ApplyGains(channels, first, curve);
    });
}

void MaximizerDSP::ProcessDigital(unsigned numFrames, std::span<float* const> channels) {
    // The meters come first, because the limiter writes its output over the input.
    if (HistogramRuns()) ProcessMeters(numFrames, channels);
    detail::ProcessAdmitted(*limiter_, channels.data(), static_cast<int>(numFrames), channels.data());
    for (float* channel : channels) vec::MulConstant_InPlace(numFrames, channel, makeupGain_);
    // The channels share one gain here, so channel 0 speaks for them. A reduction of 6 dB is
    // metered as about 0.5.
    MeterGain(DbToGain(-limiter_->GetBlockGainReduction(0)));
}

void MaximizerDSP::ProcessMeters(unsigned numFrames, std::span<float* const> channels) {
    ForEachPiece(numFrames, [&](std::size_t first, std::span<float> peaks) {
        detail::FindFramePeaks(channels, first, peaks);
        histogram_.Add(peaks);
    });
}

void MaximizerDSP::FindPreDelayedPeaks(std::span<float* const> channels, std::size_t first,
                                       std::span<float> peaks) {
    for (std::size_t c = 0; c < channels.size(); ++c)
        delays_[c].preDelay.ProcessInPlace({channels[c] + first, peaks.size()});
    detail::FindFramePeaks(channels, first, peaks);
}

void MaximizerDSP::ApplyGains(std::span<float* const> channels, std::size_t first,
                              std::span<const float> gains) {
    for (std::size_t c = 0; c < channels.size(); ++c) {
        float* samples = channels[c] + first;
        // This delay lies between detection and multiplication, so the gain for a peak acts on the
        // audio kLookAheadFrames ahead of it. The make-up is applied separately, which leaves it
        // out of the metered gains.
        delays_[c].lookAhead.ProcessInPlace({samples, gains.size()});
        vec::Mul_InPlace(gains.size(), gains.data(), samples);
        vec::MulConstant_InPlace(gains.size(), samples, makeupGain_);
    }
}

}  // namespace dsp
