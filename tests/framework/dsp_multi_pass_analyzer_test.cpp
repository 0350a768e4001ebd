/*
 * Drives a DSPMultiPassAnalyzer as a host would: SetSelection, Start, Analyze until IsCompleted,
 * then Done. RunHost writes the clip position into the first sample of each block and moves on by
 * whatever Analyze returns. PositionChecker compares that sample with the position the base class
 * reports, and counts the frames of each pass. A wrong step within a pass, or a wrong jump back to
 * the start for the next one, therefore shows at the next block.
 */
#include <zerizizerid/framework/dsp_multi_pass_analyzer.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace dsp {
namespace {

/// Expects the first sample of each block to be that block's position in the clip.
class PositionChecker : public DSPMultiPassAnalyzer {
public:
    PositionChecker(std::vector<int> latencies, int blockSize)
        : DSPMultiPassAnalyzer(static_cast<int>(latencies.size())),
          latencies_(std::move(latencies)),
          blockSize_(blockSize) {}

    int GetDesiredBlockSize() const override { return blockSize_; }

    /// The frames that each finished pass has read.
    std::vector<long long> framesByPass;

private:
    int GetLatency(int pass) const override {
        return std::cmp_less(pass, latencies_.size()) ? latencies_[pass] : 0;
    }

    long long Analyze(int /*pass*/, float** buffers, int /*numChannels*/, int numFrames) override {
        // frames_ still excludes this block here, so it is the distance from the start of the
        // selection to the block's start.
        EXPECT_EQ(GetCurrentPosition(), GetSelectionStart() + frames_);
        EXPECT_EQ(buffers[0][0], static_cast<float>(GetCurrentPosition()));
        frames_ += numFrames;
        return numFrames;
    }

    // Sets the count back to 0 for the next pass. The list itself is never cleared, so it goes on
    // growing over repeated runs.
    void OnPassDone(int /*pass*/) override { framesByPass.push_back(std::exchange(frames_, 0)); }

    std::vector<int> latencies_;
    int blockSize_;
    long long frames_ = 0;
};

/// Drives `analyzer` as a host does, and returns the progress after each block.
std::vector<float> RunHost(DSPAnalyzer& analyzer, long long start, long long length) {
    analyzer.SetSelection(start, length);
    analyzer.Start(nullptr);
    std::vector<float> progress;
    std::vector<float> block(analyzer.GetDesiredBlockSize());
    float* channels[] = {block.data()};
    // The limit on blocks ends the loop even if the analyzer never completes.
    for (long long position = start; !analyzer.IsCompleted() && progress.size() < 10000;) {
        block[0] = static_cast<float>(position);
        position += analyzer.Analyze(channels, 1, analyzer.GetDesiredBlockSize());
        progress.push_back(analyzer.GetProgress());
    }
    analyzer.Done();
    return progress;
}

TEST(DSPMultiPassAnalyzer, LeadsTheHostThroughTheSelectionAndLatencyOfEveryPass) {
    // Each pass reads the selection plus its own latency, rounded up to whole blocks. With blocks
    // of 300, 1064 frames take 4 blocks or 1200 frames, and 1300 take 5 blocks or 1500.
    const struct {
        int blockSize;
        std::vector<long long> framesByPass;
    } cases[] = {{1, {1064, 1000, 1300}}, {300, {1200, 1200, 1500}}, {500, {1500, 1000, 1500}}};
    for (const auto& c : cases) {
        PositionChecker analyzer{{64, 0, 300}, c.blockSize};
        RunHost(analyzer, 100, 1000);
        EXPECT_EQ(analyzer.framesByPass, c.framesByPass);
    }
}

TEST(DSPMultiPassAnalyzer, StaysCompleteUntilStartedAgain) {
    PositionChecker analyzer{{0, 0}, 500};
    for (const std::size_t passes : {2u, 4u}) {
        // Two passes of two blocks each make four equal steps of 25 percent.
        EXPECT_EQ(RunHost(analyzer, 100, 1000), (std::vector<float>{25, 50, 75, 100}));
        EXPECT_TRUE(analyzer.IsCompleted());
        EXPECT_EQ(analyzer.GetProgress(), 100);
        EXPECT_EQ(analyzer.framesByPass.size(), passes);
    }
}

TEST(DSPMultiPassAnalyzer, AnEmptySelectionEndsEachPassOnce) {
    PositionChecker analyzer{{0, 0}, 500};
    analyzer.SetSelection(100, 0);
    analyzer.Start(nullptr);
    EXPECT_EQ(analyzer.GetProgress(), 0);
    // No block arrives to end a pass, so the queries themselves do it: the first ends one pass and
    // the second the other. The third must not end a pass again.
    for (const bool completed : {false, true, true}) EXPECT_EQ(analyzer.IsCompleted(), completed);
    EXPECT_EQ(analyzer.framesByPass.size(), 2u);
}

}  // namespace
}  // namespace dsp
