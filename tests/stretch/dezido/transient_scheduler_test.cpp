#include <zerizizerid/stretch/dezido/detail/vocoder/transient_scheduler.h>

#include <gtest/gtest.h>
#include <support/random.h>

#include <algorithm>
#include <cmath>

namespace dsp::stretch::dezido {
namespace {

constexpr int kRate = 44100;

/// Every frame of a stream of `length` input samples with the given onsets. It starts on the map, without
/// an opening passage.
std::vector<Frame> Schedule(int mode, double ratio, const std::vector<std::int64_t>& positions, int length) {
    BarkSpectrum onsets;
    onsets.Init(1, kRate, 1);
    for (const std::int64_t position : positions) onsets.SetOnsetStrength(onsets.NearestFrame(position), 5);
    onsets.SetOnsetStrength(onsets.NearestFrame(length + kRate), 0);

    Frame frame;
    frame.geometry = FrameGeometry::For(mode, 1, kRate);
    frame.hops = NominalHops::For(frame.geometry, ratio);
    TransientScheduler scheduler;
    scheduler.SetState(TransientState::kNormal);
    std::vector<Frame> frames;
    for (; frame.inputPos < length; frame.Advance()) {
        frame.plan = scheduler.Schedule(frame, {.timeRatio = ratio}, onsets);
        frames.push_back(frame);
    }
    return frames;
}

double DistanceFromMap(const Frame& frame, double ratio) {
    return std::abs(static_cast<double>(frame.inputPos) - static_cast<double>(frame.outputPos) / ratio);
}

TEST(TransientScheduler, PlaysALoneOnsetAtItsOwnSpeedWhereTheMapPutsIt) {
    constexpr std::int64_t kOnset = 128 * 400;
    for (const double ratio : {0.5, 0.75, 1.0, 1.5, 2.0, 4.0}) {
        SCOPED_TRACE(ratio);
        const std::vector<Frame> frames = Schedule(2, ratio, {kOnset}, 2 * kRate);
        EXPECT_EQ(std::ranges::count_if(frames, [](const Frame& f) { return f.plan.plannedPassage; }), 1);

        const Frame& at = *std::ranges::find_if(frames, [](const Frame& f) { return f.inputPos >= kOnset; });
        EXPECT_TRUE(at.InPassage());
        EXPECT_EQ(at.lastAnalysisHop, at.lastSynthesisHop);

        // The frame that plans a lead-in still takes the nominal hops, which the plan leaves out of account.
        const int delay = std::max(0, at.hops.synthesisHop - at.hops.analysisHop);
        EXPECT_NEAR(static_cast<double>(at.outputPos - (at.inputPos - kOnset)), kOnset * ratio + delay, 16);
        EXPECT_LT(DistanceFromMap(frames.back(), ratio), 16);
    }
}

TEST(TransientScheduler, ReturnsToTheMapBetweenCrowdedOnsets) {
    constexpr int kLength = 20 * kRate;
    test::Random random(1);
    std::vector<std::int64_t> onsets;
    for (double seconds = 0.2; seconds < 20; seconds += random.Uniform(0.04, 0.4))
        onsets.push_back(static_cast<std::int64_t>(seconds * kRate));

    for (const double ratio : {0.125, 0.3, 0.9, 1.0, 1.1, 1.25, 2.0, 3.7, 8.0}) {
        double worst = 0;
        for (const Frame& frame : Schedule(2, ratio, onsets, kLength))
            if (frame.plan.state == TransientState::kNormal)
                worst = std::max(worst, DistanceFromMap(frame, ratio));
        EXPECT_LT(worst, 400) << ratio;
    }

    // These long hops can make a following passage's lead-in run parallel to the map.
    EXPECT_LT(DistanceFromMap(Schedule(11, 1.1, onsets, kLength + kRate).back(), 1.1), 400);
}

}  // namespace
}  // namespace dsp::stretch::dezido
