/*
 * Checks the plate reverb's wet path against a plain model of its network, then its pre-delay,
 * memory use and defaults. Most tests take the wet path from WetResponse, which overwrites the
 * levels and cut-offs of the plate it is given and returns what one impulse on the first channel
 * produces. Settings such as width or delay must therefore be made before that call, and they
 * survive it.
 */
#include <zerizizerid/reverb/plate_reverb.h>

#include <gtest/gtest.h>
#include <support/allocations.h>
#include <support/measures.h>
#include <support/signals.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace dsp::test {
namespace {

using Plate = PlateReverb::PlateReverb;

/// Wet only, with both cut filters out of the way.
Signal WetResponse(Plate& plate, int channels) {
    plate.SetDryOutPercent(0);
    plate.SetWetOutPercent(100);
    plate.SetLowCutoffFreq(1e-4f);
    plate.SetHighCutoffFreq(1e6f);
    Signal signal(channels, 8000);
    signal[0][0] = 1;
    plate.ProcessInPlace(8000, signal.Pointers());
    return signal;
}

// Returns the length of the samples if all of them are 0.
std::ptrdiff_t Onset(const Samples& samples) {
    return std::ranges::find_if(samples, [](float x) { return x != 0; }) - samples.begin();
}

TEST(PlateReverb, EqualsItsNetworkRunSampleBySample) {
    Plate plate(48000, 3);
    plate.SetDampingLF(0.1f);
    const Signal wet = WetResponse(plate, 3);

    Samples expected(8000);
    // Eight combs run in parallel on the same impulse and add up in `expected`. Each channel's
    // lines are 23 samples longer than those of the channel before, hence 46 for the third.
    for (const unsigned length : {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}) {
        Samples line(length + 46);
        double high = 0, low = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            float& slot = line[i % line.size()];
            expected[i] += slot;
            // Two one-pole filters in the loop: `high` smooths the echo, and taking `low` away
            // from it removes the lows before the feedback.
            high += (slot - high) * (1 - 0.292);
            low += (high - low) * 0.04;
            slot = static_cast<float>((i == 0 ? 0.015 : 0) + (high - low) * 0.924);
        }
    }
    // The all-passes run in series, so each pass over `expected` reads the previous one's output
    // and replaces it.
    for (const unsigned length : {556, 441, 341, 225}) {
        Samples line(length + 46);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            float& slot = line[i % line.size()];
            // The slot takes the new value while its old one comes out, and `expected[i]` must
            // still hold the input on the next line.
            const float delayed = std::exchange(slot, 0.5f * slot + expected[i]);
            expected[i] = delayed - expected[i];
        }
    }
    EXPECT_LT(MaxDifference(wet[2], expected), 1e-6);
}

TEST(PlateReverb, PreDelayFollowsTheRateAndTheCombsDoNot) {
    // The delay is set at 44100 Hz but must follow the later change of rate: 10 ms is 960 samples
    // at 96000 Hz, heard as 959 more. Negative and NaN delays act as 0.
    for (const auto& [ms, extra] : {std::pair{0.0f, 0}, {-5.0f, 0}, {NAN, 0}, {10.0f, 959}}) {
        Plate plate(44100, 1);
        plate.SetReflectionsDelay(ms);
        plate.SetSampleRate(96000);
        plate.SetChannelCount(2);
        const Signal wet = WetResponse(plate, 2);
        EXPECT_EQ(Onset(wet[0]), 1116 + extra);
        EXPECT_EQ(Onset(wet[1]), 1139 + extra);
    }
}

TEST(PlateReverb, AReflectionsDelayBeyondTenSecondsActsAsTenSeconds) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    Plate plate(44100, 2);
    // Set before counting starts, so the counter sees only what the longer delays add to a line
    // that already exists.
    plate.SetReflectionsDelay(20);
    const AllocationCounter counter;
    for (const float ms : {kInfinity, 1e30f, 3e5f}) plate.SetReflectionsDelay(ms);
    constexpr std::int64_t kTenSecondsOfLines = 2 * 441000 * sizeof(float);
    EXPECT_LE(counter.NetBytes(), kTenSecondsOfLines);
    EXPECT_EQ(plate.GetReflectionsDelay(), 3e5f);
    plate.SetReflectionsDelay(kInfinity);
    EXPECT_EQ(plate.GetReflectionsDelay(), 3e5f) << "an infinity is refused";
    const Signal wet = WetResponse(plate, 2);
    // 8000 frames are far fewer than the 441000 of the ten-second delay.
    EXPECT_EQ(Peak(wet), 0) << "still on its way";
}

TEST(PlateReverb, StartsDryAndIsMonoAtWidthZero) {
    Plate plate(44100, 2);
    Signal signal = NoiseSignal(2, 3000);
    plate.ProcessInPlace(3000, signal.Pointers());
    EXPECT_EQ(signal, NoiseSignal(2, 3000));

    plate.SetWidth(0);
    const Signal wet = WetResponse(plate, 2);
    EXPECT_GT(Peak(wet), 0);
    EXPECT_EQ(wet[0], wet[1]);
}

}  // namespace
}  // namespace dsp::test
