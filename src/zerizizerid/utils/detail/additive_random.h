#pragma once

#include <array>
#include <cstdint>

namespace dsp::detail {

/// An additive feedback generator that draws, from a seed, what glibc's `rand()` draws after `srand` with
/// that seed: r[i] = r[i - 3] + r[i - 31] modulo 2^32, of which each draw gives the top 31 bits.
///
/// An object that needs such numbers owns one, so that it shares no state with other objects or with the
/// host, and takes no lock. The sequence is glibc's, seeded as in a new process, so that output recorded on
/// Linux from the C runtime's generator is reproduced on every platform. Nothing allocates.
class AdditiveRandom {
public:
    static constexpr int kLargest = 0x7FFFFFFF;

    explicit AdditiveRandom(unsigned seed = 1) { Seed(seed); }

    /// Starts the sequence of `seed` again; 0 counts as 1.
    void Seed(unsigned seed) {
        // r[0] is the seed, read as a signed word, and r[1] to r[30] the Lehmer generator's steps from it;
        // r[31] to r[33] repeat r[0] to r[2], so that r[34] is the first sum.
        constexpr std::int64_t kLehmerFactor = 16807;
        constexpr std::int64_t kLehmerModulus = 0x7FFFFFFF;
        constexpr int kWarmUpDraws = 10 * kDegree;

        history_[0] = seed == 0 ? 1 : seed;
        std::int64_t word = static_cast<std::int32_t>(history_[0]);
        for (int i = 1; i < kDegree; ++i) {
            word = kLehmerFactor * word % kLehmerModulus;
            if (word < 0) word += kLehmerModulus;
            history_[i] = static_cast<std::uint32_t>(word);
        }
        oldest_ = kShortLag;
        for (int i = 0; i < kWarmUpDraws; ++i) Next();
    }

    /// From 0 to kLargest.
    int Next() {
        // The slot of r[i - 31] receives r[i]; r[i - 3] sits three slots before it, in a ring of 31.
        const int lag = oldest_ < kShortLag ? oldest_ + kDegree - kShortLag : oldest_ - kShortLag;
        const std::uint32_t newest = history_[oldest_] += history_[lag];
        oldest_ = oldest_ + 1 == kDegree ? 0 : oldest_ + 1;
        return static_cast<int>(newest >> 1);
    }

private:
    static constexpr int kDegree = 31;
    static constexpr int kShortLag = 3;

    std::array<std::uint32_t, kDegree> history_{};
    int oldest_ = 0;
};

}  // namespace dsp::detail
