#include <zerizizerid/framework/delay_line.h>

#include <kivaccelerate/ordinary_samples.h>

#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dsp::utility {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

/// Over 20 s at any rate and over a minute up to 192 kHz, in a ring of little more than 64 MB.
constexpr unsigned kLongestDelaySamples = 1 << 24;

/// The most that the ring takes in or gives out in one go.
constexpr std::size_t kPieceFrames = 256;

unsigned LongestDelaySamples(float sampleRate, float maxDelayMs) {
    return std::min(SaturatingCast<unsigned>(std::ceil(sampleRate * (maxDelayMs / 1000))),
                    kLongestDelaySamples);
}

}  // namespace

DelayLine::DelayLine(float sampleRate, float maxDelayMs)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      maxDelayMs_(maxDelayMs),
      longestDelay_(LongestDelaySamples(sampleRate_, maxDelayMs)),
      ring_(std::size_t{longestDelay_} + 1 + kPieceFrames) {}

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
    RunRing(numSamples, samples, &kivaccelerate::utility::CopyOrdinary);
}

void DelayLine::Reset() {
    std::ranges::fill(ring_, 0.0f);
}

// Each sample goes into the ring before the delayed one comes out, so with no delay a sample comes straight
// back. The ring has a piece's worth of slots beyond the longest delay, so that a piece of input, taken in
// whole through `admit` (the only pass over it), overwrites no slot that the same piece has yet to read; its
// outputs then follow in one copy.
template <class Admit>
void DelayLine::RunRing(unsigned numSamples, float* samples, Admit admit) {
    const std::size_t size = ring_.size();
    float* const ring = ring_.data();
    for (std::size_t left = numSamples; left > 0;) {
        const std::size_t write = writeIndex_;
        const std::size_t read = readIndex_;
        const std::size_t piece = std::min({left, size - write, size - read, kPieceFrames});
        admit(piece, samples, ring + write);
        std::copy_n(ring + read, piece, samples);
        writeIndex_ = static_cast<unsigned>(write + piece == size ? 0 : write + piece);
        readIndex_ = static_cast<unsigned>(read + piece == size ? 0 : read + piece);
        samples += piece;
        left -= piece;
    }
}

void DelayLine::UpdateReadIndex() {
    readIndex_ = static_cast<unsigned>((writeIndex_ + ring_.size() - delaySamples_) % ring_.size());
}

}  // namespace dsp::utility

void dsp::detail::ProcessAdmitted(utility::DelayLine& line, unsigned numSamples, float* samples) {
    line.RunRing(numSamples, samples,
                 [](std::size_t count, const float* from, float* to) { std::copy_n(from, count, to); });
}
