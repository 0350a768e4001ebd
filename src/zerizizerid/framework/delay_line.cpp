#include <zerizizerid/framework/delay_line.h>

#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dsp::utility {
namespace {

// One slot more than the longest delay, since each sample is written before its output is read.
std::size_t RingSize(float sampleRate, float maxDelayMs) {
    return std::size_t{SaturatingCast<unsigned>(std::ceil(sampleRate * (maxDelayMs / 1000)))} + 1;
}

}  // namespace

DelayLine::DelayLine(float sampleRate, float maxDelayMs)
    : sampleRate_(sampleRate), maxDelayMs_(maxDelayMs), ring_(RingSize(sampleRate, maxDelayMs)) {}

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
    const unsigned lastIndex = LongestDelay();
    dsp::detail::SilenceBadSamples({samples, numSamples});
    for (unsigned i = 0; i < numSamples; ++i) {
        ring_[writeIndex_] = samples[i];
        samples[i] = ring_[readIndex_];
        writeIndex_ = writeIndex_ == lastIndex ? 0 : writeIndex_ + 1;
        readIndex_ = readIndex_ == lastIndex ? 0 : readIndex_ + 1;
    }
}

void DelayLine::Reset() {
    std::ranges::fill(ring_, 0.0f);
}

void DelayLine::UpdateReadIndex() {
    readIndex_ = static_cast<unsigned>((writeIndex_ + ring_.size() - delaySamples_) % ring_.size());
}

}  // namespace dsp::utility
