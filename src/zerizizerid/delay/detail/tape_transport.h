#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dsp::analogdelay::detail {

/// Moves the write and read positions of the delay lines: the glide between delays, and the wobble.
class TapeTransport {
public:
    /// Call Rewind() afterwards.
    void SetSampleRate(float sampleRate);

    /// Limited to what the lines hold; NaN gives the longest delay.
    void SetTargetDelay(float ms);
    void SetWobble(float periodMs, float depthLimitMs);

    /// Jumps to the target delay and restarts the wobble.
    void Rewind();

    float TargetDelayMs() const { return targetMs_; }
    std::size_t LineLength() const { return static_cast<std::size_t>(lineLength_); }
    std::size_t WriteIndex() const { return static_cast<std::size_t>(writeIndex_); }

    /// How many frames, from 1 to kChunkFrames, can be read before any of them has to be written.
    std::size_t IndependentFrames() const;

    /// Gives the read positions of the next frames, and moves past them.
    void Advance(std::span<double> readPositions);

private:
    void UpdateLFOParams();
    void UpdateDelay();
    std::int64_t LagFrames(float delayMs) const;

    float sampleRate_ = 0;
    float targetMs_ = 8001;
    float currentMs_ = 8001;
    float lfoPeriodMs_ = 500;
    float lfoDepthLimitMs_ = 0;
    float lfoDepthFrames_ = 0;
    float lfoIncrement_ = 0;
    std::uint64_t lfoCounter_ = 0;
    std::int64_t lineLength_ = 1;
    std::int64_t writeIndex_ = 0;
    std::int64_t readIndex_ = 0;
};

}  // namespace dsp::analogdelay::detail
