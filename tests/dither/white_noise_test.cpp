/*
 * Holds a noise generator to an exact integer model, then to the mean and variance of its draws.
 * The model keeps eleven congruential states and draws from them in rotation, so each raw value
 * must match, not just the distribution. Copying and the fixed seed of an unseeded object are
 * checked by comparing draws too.
 */
#include <zerizizerid/dither/white_noise.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>

namespace dsp {
namespace {

template <typename Draw>
std::pair<double, double> MeanAndVariance(Draw draw) {
    constexpr int kDraws = 1'000'000;
    double sum = 0, squares = 0;
    for (int i = 0; i < kDraws; ++i) {
        const double value = draw();
        sum += value;
        squares += value * value;
    }
    const double mean = sum / kDraws;
    return {mean, squares / kDraws - mean * mean};
}

TEST(WhiteNoise, FollowsTheIntegerModel) {
    // The state moves modulo 2^32 and the division drops its low 9 bits, which leaves 23: divided
    // by 8388608, or 2^23, a draw lies in [0, 1).
    const auto next = [](std::uint64_t& x) { return (x = (x * 196314165 + 907633515) % 4294967296) / 512; };
    for (const unsigned seed : {0u, 1234u, 0xFFFFFFFFu}) {
        std::uint64_t states[] = {37041,  49388,  61735,  74082,  86429, 98776,
                                  111123, 123470, 135817, 148164, 160511};
        std::uint64_t seeder = seed;
        for (auto& state : states) state ^= next(seeder) % 65536;
        // This draw also advances the first state, so it shifts that state's later values as well
        // as choosing where the rotation starts.
        std::uint64_t turn = next(states[0]);

        WhiteNoise raw(seed), uniform;
        uniform.Seed(seed);
        for (int i = 0; i < 100; ++i) {
            const std::uint64_t want = next(states[++turn % 11]);
            ASSERT_EQ(raw.dwWhite(), want);
            ASSERT_EQ(uniform.fRandom(), static_cast<double>(want) / 8388608);
        }
        // The copy must carry on from the same place, and fRandom must have used one draw per
        // call, as dwWhite does.
        EXPECT_EQ(WhiteNoise(raw).dwWhite(), uniform.dwWhite());
    }
}

// 1804289383 is glibc's first rand() after srand(1), which seeds an object that is given no seed.
TEST(WhiteNoise, WithoutASeedTakesTheSameSeedEveryTime) {
    WhiteNoise unseeded, seeded(1804289383 % 65536);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(unseeded.dwWhite(), seeded.dwWhite());
}

TEST(WhiteNoise, HasTheMomentsOfItsDistributions) {
    WhiteNoise noise(7);
    const auto [uniformMean, uniformVariance] = MeanAndVariance([&] { return noise.fRandom(); });
    EXPECT_NEAR(uniformMean, 0.5, 0.002);
    EXPECT_NEAR(uniformVariance * 12, 1, 0.01);
    const auto [normalMean, normalVariance] = MeanAndVariance([&] { return noise.fGaussian(2); });
    EXPECT_NEAR(normalMean, 0, 0.005);
    EXPECT_NEAR(std::sqrt(normalVariance), 1, 0.01);
}

}  // namespace
}  // namespace dsp
