#include <zerizizerid/framework/delay_line.h>

#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dsp::utility {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

/// Minutes at any rate, in a ring of no more than 64 MB.
constexpr unsigned kLongestDelaySamples = 1 << 24;

// One slot more than the longest delay, since each sample is written before its output is read.
std::size_t RingSize(float sampleRate, float maxDelayMs) {
    const unsigned longest = SaturatingCast<unsigned>(std::ceil(sampleRate * (maxDelayMs / 1000)));
    return std::size_t{std::min(longest, kLongestDelaySamples)} + 1;
}

}  // namespace

DelayLine::DelayLine(float sampleRate, float maxDelayMs)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      maxDelayMs_(maxDelayMs),
      ring_(RingSize(sampleRate_, maxDelayMs)) {}

DelayLine::~DelayLine() = default;

void DelayLine::SetDelayMillis(float ms) {
    if (ms == delayMs_) return;
    delayMs_ = Clamped(ms, 0, maxDelayMs_);
    delaySamples_ = std::min(RoundHalfAway<unsigned>(delayMs_ * 0.001f * sampleRate_), LongestDelay());
    UpdateReadIndex();
}

void DelayLine::SetDelaySamples(unsigned samples) {
    const unsigned limited = std::min(samples, LongestDelay());
    if (limited == delaySamples_) return;
    delaySamples_ = limited;
    delayMs_ = static_cast<float>(limited) / sampleRate_ * 1000;
    UpdateReadIndex();
}

void DelayLine::ProcessInPlace(unsigned numSamples, float* samples) {
    dsp::detail::SilenceBadSamples({samples, numSamples});
    dsp::detail::ProcessAdmitted(*this, numSamples, samples);
}

void DelayLine::Reset() {
    std::ranges::fill(ring_, 0.0f);
}

void DelayLine::UpdateReadIndex() {
    readIndex_ = static_cast<unsigned>((writeIndex_ + ring_.size() - delaySamples_) % ring_.size());
}

}  // namespace dsp::utility

void dsp::detail::ProcessAdmitted(utility::DelayLine& line, unsigned numSamples, float* samples) {
    const unsigned lastIndex = line.LongestDelay();
    for (unsigned i = 0; i < numSamples; ++i) {
        line.ring_[line.writeIndex_] = samples[i];
        samples[i] = line.ring_[line.readIndex_];
        line.writeIndex_ = line.writeIndex_ == lastIndex ? 0 : line.writeIndex_ + 1;
        line.readIndex_ = line.readIndex_ == lastIndex ? 0 : line.readIndex_ + 1;
    }
}
