/*
 * Compares a generated sweep, sample by sample, with a formula that needs no running phase.
 */
#include <zerizizerid/utils/sine_sweep.h>

#include <gtest/gtest.h>
#include <support/samples.h>

#include <cmath>
#include <numbers>

namespace dsp::test {
namespace {

TEST(GenerateSineSweep, MatchesTheClosedForm) {
    constexpr int kRate = 48000;
    const struct {
        double startDb, endDb, startHz, endHz;
    } cases[] = {{-1, -1, 440, 440}, {0, -40, 20, 20000}};
    for (const auto& c : cases) {
        Samples second(kRate);
        GenerateSineSweep(second.data(), kRate, c.startDb, c.endDb, c.startHz, c.endHz, kRate);
        for (int i = 0; i < kRate; ++i) {
            const double time = static_cast<double>(i) / kRate;
            // Phase adds up one frequency per earlier sample, and their mean lies halfway: for i =
            // 3, samples 0, 1 and 2 average to the frequency at (3 - 1) / 2 = 1.
            const double meanHzSoFar = std::lerp(c.startHz, c.endHz, (i - 1.0) / kRate / 2);
            const double level = std::pow(10, std::lerp(c.startDb, c.endDb, time) / 20);
            ASSERT_NEAR(second[i], level * std::sin(2 * std::numbers::pi * meanHzSoFar * time), 1e-6) << i;
        }
    }
}

}  // namespace
}  // namespace dsp::test
