#pragma once

#include <cstdint>

namespace dsp::test {

/// Seeded random numbers that are the same on every platform, which those of the standard
/// distributions are not. The generator is SplitMix64.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : state_(seed) {}

    std::uint64_t Bits() {
        std::uint64_t bits = state_ += 0x9e3779b97f4a7c15;
        bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9;
        bits = (bits ^ (bits >> 27)) * 0x94d049bb133111eb;
        return bits ^ (bits >> 31);
    }

    /// From `low` up to `high`.
    double Uniform(double low = 0, double high = 1) {
        return low + (high - low) * (static_cast<double>(Bits() >> 11) * 0x1p-53);
    }

    /// From `low` to `high`, both included.
    int Integer(int low, int high) {
        const auto choices = static_cast<std::uint64_t>(std::int64_t{high} - low + 1);
        return static_cast<int>(low + static_cast<std::int64_t>(Bits() % choices));
    }

    bool Chance(double probability) { return Uniform() < probability; }

    /// Near normal, with mean 0 and deviation 1. A sum of twelve uniform draws needs no function of
    /// the platform's maths library; its tails end at 6.
    double Gaussian() {
        double sum = 0;
        for (int i = 0; i < 12; ++i) sum += Uniform(-0.5, 0.5);
        return sum;
    }

private:
    std::uint64_t state_;
};

}  // namespace dsp::test
