/*
 * Checks that phases wrapped to half a turn either way become continuous again in place.
 */
#include <zerizizerid/fft/unwrap_phase.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace dsp::utils {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;

TEST(UnwrapPhase, RestoresAWrappedRamp) {
    for (const double slope : {2.5, -1.0}) {
        std::vector<float> phase(50);
        for (int i = 0; i < 50; ++i) phase[i] = static_cast<float>(std::remainder(slope * i, kTurn));
        UnwrapPhase(50, phase.data());
        for (int i = 0; i < 50; ++i) ASSERT_NEAR(phase[i], slope * i, 1e-4);
    }
}

TEST(UnwrapPhase, GivesUpAfterFifteenTurns) {
    float phase = 100;
    // Since 100 is nearly 16 turns, stopping after 15 leaves about 5.75, still more than half a
    // turn.
    UnwrapPhase(1, &phase);
    EXPECT_NEAR(phase, 100 - 15 * kTurn, 1e-4);
}

}  // namespace
}  // namespace dsp::utils
