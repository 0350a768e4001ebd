/*
 * Sums all input channels into one signal, turns it into a separate reverb for each channel, and
 * adds that to the dry signal in place. Audio goes through in chunks of up to 512 frames: the
 * combs and all-passes fill each channel's wet buffer, and the wet gains, the pre-delay and the
 * two cut filters then work on that buffer before the mix. The setters here store a value and at
 * once push what follows from it into the filters or lines. All channels share one pre-delay
 * length and position, so their lines must be resized together.
 */
#include <zerizizerid/reverb/plate_reverb.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/filters/biquad_design.h>
#include <zerizizerid/reverb/detail/line_runs.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dsp::PlateReverb {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

namespace vec = kivaccelerate::utility;

constexpr std::array<unsigned, Comb::kBankSize> kCombLengths{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<unsigned, 4> kAllPassLengths{556, 441, 341, 225};
// Each further channel's lines are 23 samples longer, so the tails differ although all channels
// get the same input: the first comb has 1116 samples in channel 0 and 1139 in channel 1.
constexpr unsigned kExtraLengthPerChannel = 23;
constexpr float kInputGain = 0.015f;
constexpr float kFeedbackPerRoomSize = 0.28f;
constexpr float kLeastFeedback = 0.7f;
constexpr float kDampingScale = 0.4f;
constexpr float kAllPassFeedback = 0.5f;
// Only the capacity reserved up front, not a limit: a delay up to this allocates nothing later,
// and a longer one makes the lines grow.
constexpr float kMaxReflectionsDelayMs = 100;
/// Far beyond any room, and short enough that the lines stay a few megabytes.
constexpr float kLongestReflectionsDelayMs = 10000;
// Also the size of the wet buffers and of the summing buffer on the stack, so no stage may be
// handed more frames than this.
constexpr std::size_t kChunkFrames = 512;

// The length includes the slot being written, so the delay heard is one sample shorter: 100 ms at
// 44100 Hz gives 4410 slots and a delay of 4409 samples. It is at least 1, so the modulo in
// PreDelay() never divides by 0.
std::size_t PreDelayLength(float ms, float sampleRate) {
    return std::max<std::size_t>(
        RoundHalfAway<std::uint32_t>(std::min(ms, kLongestReflectionsDelayMs) * sampleRate / 1000), 1);
}

}  // namespace

PlateReverb::PlateReverb(float sampleRate, int channels)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      channelCount_(kFormats.ChannelsOrNone(channels)) {
    UpdateAudioConfig();
}

PlateReverb::PlateReverb(const PlateReverb&) = default;
PlateReverb::PlateReverb(PlateReverb&&) noexcept = default;
PlateReverb::~PlateReverb() = default;

void PlateReverb::Reset() {
    for (Channel& channel : channels_) {
        for (const auto& filter : channel.cutFilters) filter->Reset();
        for (const auto& comb : channel.combs) comb->Reset();
        for (const auto& allPass : channel.allPasses) allPass->Reset();
    }
    UpdateDelayLines();
}

void PlateReverb::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate) || sampleRate == sampleRate_) return;
    sampleRate_ = sampleRate;
    UpdateAudioConfig();
    // The lines are counted in samples, so the same delay in ms needs a new length at the new
    // rate.
    UpdateDelayLines();
}

void PlateReverb::SetChannelCount(int channels) {
    if (kFormats.TooManyChannels(channels)) return;
    channels = std::max(channels, 0);
    if (channels == channelCount_) return;
    channelCount_ = channels;
    UpdateAudioConfig();
}

void PlateReverb::SetRoomSize(float size) {
    if (dsp::detail::TakeFinite(roomSize_, size)) UpdateCombs();
}

void PlateReverb::SetDampingLF(float damping) {
    if (dsp::detail::TakeFinite(dampingLF_, damping)) UpdateCombs();
}

void PlateReverb::SetDampingHF(float damping) {
    if (dsp::detail::TakeFinite(dampingHF_, damping)) UpdateCombs();
}

void PlateReverb::SetReflectionsDelay(float ms) {
    if (std::isinf(ms)) return;
    // Stored as given; only the length derived from it is bounded, so the getter can return 20000
    // while the lines hold 10000 ms.
    reflectionsDelayMs_ = ms;
    UpdateDelayLines();
}

void PlateReverb::SetLowCutoffFreq(float hz) {
    if (dsp::detail::TakeFinite(cutoffs_[kLowCut].hz, hz)) CalculateCutoffCoefficients(kLowCut, true);
}

void PlateReverb::SetLowCutoffQ(float q) {
    if (dsp::detail::TakeFinite(cutoffs_[kLowCut].q, q)) CalculateCutoffCoefficients(kLowCut, true);
}

void PlateReverb::SetHighCutoffFreq(float hz) {
    if (dsp::detail::TakeFinite(cutoffs_[kHighCut].hz, hz)) CalculateCutoffCoefficients(kHighCut, true);
}

void PlateReverb::SetHighCutoffQ(float q) {
    if (dsp::detail::TakeFinite(cutoffs_[kHighCut].q, q)) CalculateCutoffCoefficients(kHighCut, true);
}

void PlateReverb::UpdateAudioConfig() {
    channels_.resize(std::max(channelCount_, 0));
    unsigned extraLength = 0;
    for (Channel& channel : channels_) {
        // New objects rather than a reset of the old ones: a copy of this reverb may still hold
        // the same pointers, and the combs and all-passes get their lengths at construction.
        for (auto& filter : channel.cutFilters) filter = std::make_shared<IIRFilter>(2, nullptr, 1);
        for (std::size_t k = 0; k < kCombLengths.size(); ++k)
            channel.combs[k] = std::make_shared<Comb>(kCombLengths[k] + extraLength);
        for (std::size_t k = 0; k < kAllPassLengths.size(); ++k) {
            channel.allPasses[k] = std::make_shared<AllPass>(kAllPassLengths[k] + extraLength);
            channel.allPasses[k]->SetFeedback(kAllPassFeedback);
        }
        channel.preDelay.reserve(PreDelayLength(kMaxReflectionsDelayMs, sampleRate_));
        // A channel that has just been added must match the length in force, since PreDelay()
        // indexes its line with the shared length.
        channel.preDelay.resize(preDelayLength_);
        channel.wet.resize(kChunkFrames);
        extraLength += kExtraLengthPerChannel;
    }
    CalculateCutoffCoefficients(kLowCut, false);
    CalculateCutoffCoefficients(kHighCut, false);
    UpdateCombs();
}

void PlateReverb::UpdateDelayLines() {
    const std::size_t length = PreDelayLength(reflectionsDelayMs_, sampleRate_);
    // All growth happens before any line changes, so if an allocation throws, the lines still
    // match preDelayLength_.
    for (Channel& channel : channels_) channel.preDelay.reserve(length);
    for (Channel& channel : channels_) channel.preDelay.assign(length, 0.0f);
    preDelayLength_ = length;
    preDelayPosition_ = 0;
}

void PlateReverb::UpdateCombs() {
    for (Channel& channel : channels_) {
        for (const auto& comb : channel.combs) {
            // The default size of 0.8 gives 0.28 * 0.8 + 0.7 = 0.924, and the default high damping
            // 0.73 * 0.4 = 0.292.
            comb->SetFeedback(kFeedbackPerRoomSize * roomSize_ + kLeastFeedback);
            comb->SetDampingLF(dampingLF_ * kDampingScale);
            comb->SetDampingHF(dampingHF_ * kDampingScale);
        }
    }
}

void PlateReverb::CalculateCutoffCoefficients(unsigned filter, bool keepState) {
    if (filter >= cutoffs_.size()) return;
    const double hz = cutoffs_[filter].hz;
    const double q = cutoffs_[filter].q;
    // Below 0 Hz or a Q of 0 the sections would be unstable.
    if (!(hz > 0 && q > 0)) return;
    std::array<double, 6> coefficients;
    if (filter == kLowCut)
        HighpassCoefficients(coefficients.data(), sampleRate_, hz, q);
    else
        LowpassCoefficients(coefficients.data(), sampleRate_, hz, q);
    for (Channel& channel : channels_)
        channel.cutFilters[filter]->SetCoefficients(coefficients.data(), keepState);
}

void PlateReverb::ProcessInPlace(unsigned frames, float* const* channels) {
    const kivaccelerate::DenormalGuard guard;
    // Has to run before the sum, where one bad sample would enter the combs of every channel.
    dsp::detail::SilenceBadSamples(channels, channels_.size(), frames);
    for (std::size_t first = 0; first < frames; first += kChunkFrames) {
        const std::size_t count = std::min(kChunkFrames, frames - first);
        // Reads this chunk of every input before FilterAndMix() overwrites it, which is what lets
        // the reverb run in place.
        Reverberate(channels, first, count);
        ApplyWetGains(count);
        PreDelay(count);
        FilterAndMix(channels, first, count);
    }
}

void PlateReverb::Reverberate(float* const* channels, std::size_t first, std::size_t frames) {
    std::array<float, kChunkFrames> input;
    std::fill_n(input.begin(), frames, 0.0f);
    for (std::size_t c = 0; c < channels_.size(); ++c)
        vec::Add_InPlace(frames, channels[c] + first, input.data());
    vec::MulConstant_InPlace(frames, input.data(), kInputGain);

    for (Channel& channel : channels_) {
        Comb::ProcessBank(channel.combs, {input.data(), frames}, channel.wet.data());
        for (const auto& allPass : channel.allPasses) allPass->ProcessInPlace({channel.wet.data(), frames});
    }
}

void PlateReverb::ApplyWetGains(std::size_t frames) {
    const float wetGain = wetOutPercent_ * 0.01f;
    // At a wet level of 50, width 1 gives a direct gain of 0.5 and a cross gain of 0, and width 0
    // gives 0.25 for both.
    const float direct = (0.5f + width_ * 0.5f) * wetGain;
    const float cross = wetGain * (0.5f - width_ * 0.5f);
    if (channels_.size() != 2) {
        for (Channel& channel : channels_) vec::MulConstant_InPlace(frames, channel.wet.data(), direct);
        return;
    }
    float* left = channels_[0].wet.data();
    float* right = channels_[1].wet.data();
    for (std::size_t i = 0; i < frames; ++i) {
        // Kept aside because the right channel still needs the old left sample.
        const float mixedLeft = direct * left[i] + cross * right[i];
        right[i] = direct * right[i] + cross * left[i];
        left[i] = mixedLeft;
    }
}

void PlateReverb::PreDelay(std::size_t frames) {
    // A single slot would return the sample just written, so there is nothing to do.
    if (preDelayLength_ == 1) return;
    for (Channel& channel : channels_) {
        std::size_t position = preDelayPosition_;
        for (float& sample : std::span{channel.wet.data(), frames}) {
            channel.preDelay[position] = sample;
            // After the step the position is at the oldest sample, which the next write replaces.
            // With 4 slots, a sample written to slot 0 is read 3 samples later, when the position
            // wraps round.
            position = dsp::detail::Advanced(position, 1, preDelayLength_);
            sample = channel.preDelay[position];
        }
    }
    // Moves once, after every channel has started from the same position. A chunk can be longer
    // than the line, hence the modulo.
    preDelayPosition_ = (preDelayPosition_ + frames) % preDelayLength_;
}

void PlateReverb::FilterAndMix(float* const* channels, std::size_t first, std::size_t frames) {
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        float* wet = channels_[c].wet.data();
        for (const auto& filter : channels_[c].cutFilters)
            dsp::detail::ProcessAdmitted(*filter, static_cast<unsigned>(frames), wet, wet);
        vec::MulConstant_InPlace(frames, channels[c] + first, dryOutPercent_ * 0.01f);
        vec::Add_InPlace(frames, wet, channels[c] + first);
    }
}

}  // namespace dsp::PlateReverb
