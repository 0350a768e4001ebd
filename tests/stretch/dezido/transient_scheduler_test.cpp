#include <zerizizerid/stretch/dezido/detail/vocoder/transient_scheduler.h>

#include <gtest/gtest.h>
#include <support/random.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp::stretch::dezido {
namespace {

constexpr int kRate = 44100;

/// Every frame of a stream of `length` input samples with the given onsets. It starts on the map at `start`,
/// without an opening passage.
std::vector<Frame> Schedule(int mode, double ratio, const std::vector<std::int64_t>& positions, int length,
                            std::int64_t start = 0) {
    BarkSpectrum onsets;
    onsets.Init(1, kRate, 1);
    for (const std::int64_t position : positions) onsets.SetOnsetStrength(onsets.NearestFrame(position), 5);
    onsets.SetOnsetStrength(onsets.NearestFrame(length + kRate), 0);

    Frame frame;
    frame.geometry = FrameGeometry::For(mode, 1, kRate);
    frame.hops = NominalHops::For(frame.geometry, ratio);
    frame.inputPos = start;
    frame.exactOutputPos = static_cast<double>(start) * ratio;
    frame.outputPos = static_cast<std::int64_t>(frame.exactOutputPos);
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

/// Runs of frames with the same input and output hops.
struct HopRun {
    int frames;
    std::int64_t inputHop, outputHop;
};

std::vector<std::array<std::int64_t, 2>> Expanded(const std::vector<HopRun>& runs) {
    std::vector<std::array<std::int64_t, 2>> hops;
    for (const HopRun& run : runs) hops.insert(hops.end(), run.frames, {run.inputHop, run.outputHop});
    return hops;
}

// At 44.1 kHz in mode 2 the nominal hops are 145 and 290 at a ratio of 2, 290 and 145 at 0.5, and a passage
// side has at most 22 and 8 frames. The frames start on the map; the onsets lie at bark frames.
TEST(TransientScheduler, PlansEachKindOfPassageWithTheHopsWorkedOutByHand) {
    const struct {
        const char* what;
        double ratio;
        std::int64_t start;
        std::vector<std::int64_t> onsets;
        std::vector<HopRun> hops;
    } cases[] = {
        // A lone onset 956 samples ahead: both sides have 22 frames, and the passage starts 1595 samples
        // before it. One lead-in frame reaches it with an output hop of 317, and an input hop of -639 that
        // stays at 1. The recovery mirrors it, as the manoeuvre misses no input.
        {"stretched",
         2,
         kRate,
         {45056},
         {{1, 145, 290}, {1, 1, 317}, {22, 145, 145}, {1, 1, 317}, {2, 145, 290}}},
        // The same onset planned from further back, where the input hops do not clamp to 1. The 297th frame,
        // at 42920, is the first within 50 ms of it; from there the passage lies 541 samples of input and
        // 2677 of output ahead: 9 lead-in frames of 60 and 297. The recovery mirrors them but for the
        // 8536 / 2 - 4270 = -2 samples of input it lacks.
        {"stretched from the start",
         2,
         0,
         {45056},
         {{297, 145, 290}, {9, 60, 297}, {22, 145, 145}, {8, 60, 297}, {1, 58, 297}, {2, 145, 290}}},
        // A second onset 2688 samples after the first leaves that passage 8 frames after it, so 15. From the
        // end of the passage at 46276 the second one, 1468 ahead, gets 9 frames before it and 16 in all; its
        // lead-in of 14 frames covers 815.5 samples of input and 3998.5 of output, and 9 recovery frames
        // bring back the missing -69 samples of input, -7 a frame and the remaining -6 in the last.
        {"following",
         2,
         kRate,
         {45056, 47744},
         {{1, 145, 290},
          {1, 1, 317},
          {15, 145, 145},
          {14, 58, 286},
          {16, 145, 145},
          {8, 51, 286},
          {1, 45, 286},
          {2, 145, 290}}},
        // Compressed, the passage has trunc(956 * 2 * 0.5 / 290) = 3 frames of 290 centred on the onset. The
        // input jumps 956 - 435 ahead, the output 22528 - 435 - 22050, and the last frame puts the input back
        // on the map: (22673 + 290) / 0.5 - 45201.
        {"compressed", 0.5, kRate, {45056}, {{1, 521, 43}, {2, 290, 290}, {1, 725, 290}, {2, 290, 145}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::array<std::int64_t, 2>> want = Expanded(c.hops);
        const std::vector<Frame> frames = Schedule(2, c.ratio, c.onsets, 3 * kRate, c.start);
        ASSERT_GE(frames.size(), want.size());
        std::vector<std::array<std::int64_t, 2>> got;
        for (std::size_t i = 0; i < want.size(); ++i)
            got.push_back({frames[i].plan.inputHop, frames[i].plan.outputHop});
        EXPECT_EQ(got, want);
    }
}

}  // namespace
}  // namespace dsp::stretch::dezido
