#pragma once

#include <array>
#include <bit>
#include <cstdint>

/// @file
/// The pseudo-random generators behind the noise sources.

namespace dsp::noise::detail {

/// A linear congruential generator of 21 bits.
struct Congruential21 {
    static constexpr int kBits = 21;

    /// From 0 up to 1.
    double fRandom() { return static_cast<double>(Step()) / (1 << kBits); }
    /// From 0 up to `n`.
    int lRandom(int n) { return static_cast<int>((Step() * n) >> kBits); }

    std::int64_t Step() { return state = (state * 524309 + 1) & ((1 << kBits) - 1); }

    std::int64_t state = 12345;
};

/// The minimal-standard generator of Park and Miller.
struct MinimalStandard {
    /// From 0 up to 1, unless the state is 0.
    double fRandom2() {
        constexpr std::int64_t kModulus = 2147483647;
        state = state * 48271 % kModulus;
        return static_cast<double>(state - 1) / kModulus;
    }

    std::int64_t state = 1;
};

/// A lagged-additive generator of whole numbers below 10000.
class LaggedAdditive {
public:
    static constexpr int kModulus = 10000;

    /// The position in the table stays.
    void Fill(Congruential21& seeds) {
        for (int& entry : table_) entry = seeds.lRandom(kModulus);
    }

    int rand1() {
        const int previous = table_[position_];
        position_ = position_ + 1 == kSize ? 0 : position_ + 1;
        const int sum = previous + table_[position_ < kLag ? position_ + kSize - kLag : position_ - kLag];
        return table_[position_] = sum < kModulus ? sum : sum - kModulus;
    }

    /// `scale` times a nearly normal value from -3 up to 3, of variance 1: the sum of three uniform ones.
    double rndd(double scale) {
        constexpr double kReach = 3;
        int sum = rand1();
        sum += rand1();
        sum += rand1();
        return scale * (sum * (2 * kReach / (3 * kModulus)) - kReach);
    }

private:
    static constexpr int kSize = 55;
    static constexpr int kLag = 32;

    std::array<int, kSize> table_{};
    int position_ = 0;
};

/// Eleven congruential generators that take turns. It has the recurrence of WhiteNoise, but lets each of its
/// states be seeded, and keeps its turn when they are.
struct ElevenStreams {
    static constexpr int kCount = 11;

    /// From -`scale` up to `scale`.
    float GetWhiteNoise(float scale) {
        constexpr std::uint32_t kTwoToFour = 0x40000000;
        turn = turn + 1 == kCount ? 0 : turn + 1;
        states[turn] = states[turn] * 196314165u + 907633515u;
        return (std::bit_cast<float>((states[turn] >> 9) | kTwoToFour) - 3) * scale;
    }

    /// From 0 up to 1.
    float Uniform() { return GetWhiteNoise(0.5f) + 0.5f; }

    std::array<std::uint32_t, kCount> states{};
    int turn = 0;
};

}  // namespace dsp::noise::detail
