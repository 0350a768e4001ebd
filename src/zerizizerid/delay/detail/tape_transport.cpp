/*
 * Turns a delay time and a sine wobble into read positions behind a write index that circles the
 * line. Advance steps both indices together; while the current delay differs from the target,
 * UpdateDelay shifts it and sets the read index anew from the write index. IndependentFrames
 * speaks for the state before the next Advance, so it is to be asked first.
 */
#include <zerizizerid/delay/detail/tape_transport.h>

#include <kivaccelerate/transcendental.h>
#include <zerizizerid/delay/detail/trash_shaper.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::analogdelay::detail {
namespace {

constexpr float kLineSeconds = 16;

/// The last millisecond keeps the wobbling tap from crossing the write index.
constexpr float kLongestDelayMs = 15999;

/// The cubic reads two samples past its position; the rest covers the rounding of a glide.
constexpr std::int64_t kTapReachFrames = 4;

constexpr float kTurn = 2 * std::numbers::pi_v<float>;

}  // namespace

// The indices keep their values and wrap only on equality with the length, so one beyond a shorter
// line would run on until Rewind() resets it.
void TapeTransport::SetSampleRate(float sampleRate) {
    sampleRate_ = sampleRate;
    lineLength_ = std::int64_t{RoundHalfAway<std::uint32_t>(double{kLineSeconds} * sampleRate)} + 1;
    UpdateLFOParams();
}

void TapeTransport::SetTargetDelay(float ms) {
    targetMs_ = utility::Clamped(ms, 0, kLongestDelayMs);
    UpdateLFOParams();
}

void TapeTransport::SetWobble(float periodMs, float depthLimitMs) {
    lfoPeriodMs_ = periodMs;
    lfoDepthLimitMs_ = depthLimitMs;
    UpdateLFOParams();
}

void TapeTransport::Rewind() {
    currentMs_ = targetMs_;
    lfoCounter_ = 0;
    readIndex_ = 0;
    writeIndex_ = LagFrames(targetMs_) % lineLength_;
}

std::size_t TapeTransport::IndependentFrames() const {
    const std::int64_t shortestLag = LagFrames(std::min(currentMs_, targetMs_));
    // The wobble and the tap's reach both bring reads nearer the write index. At 48 kHz, 2 ms
    // without wobble gives 97 - 4 = 93 frames.
    const std::int64_t frames = shortestLag - SaturatingCast(lfoDepthFrames_) - kTapReachFrames;
    return static_cast<std::size_t>(utility::Clamped(frames, 1, kChunkFrames));
}

void TapeTransport::Advance(std::span<double> readPositions) {
    for (double& phase : readPositions) phase = static_cast<double>(lfoCounter_++) * lfoIncrement_;
    kivaccelerate::utility::Sin(readPositions.size(), readPositions.data(), readPositions.data());

    for (double& position : readPositions) {
        position = static_cast<double>(readIndex_) + lfoDepthFrames_ * position;
        if (position < 0) position += static_cast<double>(lineLength_);
        // With 0.0 as the first argument, std::max also turns a NaN into 0.
        position = std::max(0.0, position);
        if (++readIndex_ == lineLength_) readIndex_ = 0;
        if (++writeIndex_ == lineLength_) writeIndex_ = 0;
        if (currentMs_ != targetMs_) UpdateDelay();
    }
}

void TapeTransport::UpdateLFOParams() {
    lfoIncrement_ = kTurn / (lfoPeriodMs_ * 0.001f * sampleRate_);
    lfoDepthFrames_ = 0.001f * sampleRate_ * std::min(targetMs_, lfoDepthLimitMs_);
}

void TapeTransport::UpdateDelay() {
    float stepMs = targetMs_ - currentMs_;
    // Holds the glide to one frame of lag per frame: 100 ms to 200 ms takes about 4800 frames at
    // 48 kHz.
    if (std::abs(0.001f * stepMs * sampleRate_) > 1) stepMs = std::copysign(1000 / sampleRate_, stepMs);
    currentMs_ += stepMs;
    readIndex_ = writeIndex_ - LagFrames(currentMs_);
    if (readIndex_ < 0) readIndex_ += lineLength_;
}

std::int64_t TapeTransport::LagFrames(float delayMs) const {
    // The extra frame keeps a delay of 0 from reading at the write index.
    return std::int64_t{RoundHalfAway(delayMs * 0.001f * sampleRate_)} + 1;
}

}  // namespace dsp::analogdelay::detail
