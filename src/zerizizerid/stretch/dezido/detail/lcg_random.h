#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace dsp::utility {

/// A 32-bit linear-congruential generator with a state of its own: a seed gives the same draws on every
/// platform, and a copy continues the sequence independently. Not for cryptography. One thread at a time.
class LcgRandom {
public:
    /// The largest result of NextInt().
    static constexpr std::uint32_t kMaxInt = 0x7FFF;

    explicit LcgRandom(std::optional<std::uint32_t> seed = std::nullopt) { Seed(seed); }

    /// Restarts the sequence. 0 is a seed like any other; with none, the calendar time in seconds is taken.
    void Seed(std::optional<std::uint32_t> seed = std::nullopt) {
        state_ = seed ? *seed : static_cast<std::uint32_t>(std::time(nullptr));
    }

    /// From 0 to kMaxInt. The result is unsigned: convert two draws before subtracting them.
    std::uint32_t NextInt() {
        state_ = state_ * kMultiplier + kIncrement;
        return (state_ >> kDiscardedBits) & kMaxInt;
    }

    /// NextInt() times GetScale(): from 0 to 1, both included.
    float NextFloat() { return static_cast<float>(NextInt()) * GetScale(); }

    static constexpr float GetScale() { return 1.0f / kMaxInt; }

private:
    static constexpr std::uint32_t kMultiplier = 214013;
    static constexpr std::uint32_t kIncrement = 2531011;

    /// The low bits of such a generator have short periods.
    static constexpr int kDiscardedBits = 16;

    std::uint32_t state_ = 0;
};

}  // namespace dsp::utility
