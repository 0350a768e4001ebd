/*
 * Walks a selection twice, block by block, and leaves what it learns in the record that GetParam()
 * hands out. The first pass widens each channel's minimum and maximum; the second sets a band at
 * each of those extremes and turns the stretches that stay in one band into regions. Each
 * channel's open stretch lives in runs_ between calls, so a run may cross chunk and block borders.
 * Done() closes what is still open at the selection's end.
 */
#include <zerizizerid/declip/find_clipping.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/utils/clamp.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

namespace dsp::noclip {
namespace {

constexpr int kPasses = 2;
constexpr int kDesiredBlockSize = 8192;
constexpr long long kLongestRecordedRun = 200;
constexpr std::size_t kExpectedRuns = 100;

/// The stretch that the second pass counts in one go, and passes over when none of it lies on a rail and no
/// run is open: most of a programme is off both rails, and the count is a loop without branches.
constexpr std::size_t kScanChunk = 64;

/// -24 dB.
constexpr float kQuietestClipping = 0.063095734f;

}  // namespace

/// The levels that count as lying on one of a channel's extremes.
class FindClipping::RailBands {
public:
    // Both bands take their width from the larger extreme: with -0.5, 0.8 and 10 percent it is
    // 0.08, which gives 0.72 to 0.8 and -0.5 to -0.42.
    RailBands(float lowest, float highest, float tolerancePercent)
        : lowest_(lowest), highest_(highest), width_(std::max(-lowest, highest) * tolerancePercent / 100) {}

    // The positive rail wins where the bands overlap, so a sample belongs to one run at most, even
    // if Count() takes it twice.
    Rail RailOf(float x) const {
        return IsPositive(x) ? Rail::kPositive : IsNegative(x) ? Rail::kNegative : Rail::kNone;
    }

    /// A sample in both bands counts twice. At most kScanChunk samples, so that the count stays narrow.
    int Count(std::span<const float> chunk) const {
        assert(chunk.size() <= kScanChunk);
        int count = 0;
        for (const float x : chunk) count += IsPositive(x) + IsNegative(x);
        return count;
    }

private:
    static bool IsLoudWithin(float x, float from, float to) {
        // The single & evaluates all three tests without a jump, which keeps the loop in Count()
        // free of branches. A NaN fails every comparison and so lies on no rail.
        return (x >= from) & (x <= to) & (std::abs(x) >= kQuietestClipping);
    }
    bool IsPositive(float x) const { return IsLoudWithin(x, highest_ - width_, highest_); }
    bool IsNegative(float x) const { return IsLoudWithin(x, lowest_, lowest_ + width_); }

    float lowest_;
    float highest_;
    float width_;
};

FindClipping::FindClipping(const NOCLIPPING* param) : DSPMultiPassAnalyzer(kPasses) {
    CopyParameter(param, &param_, true);
    // CopyParameter() has just sized the lists to the channel count, with a negative count taken
    // as 0. From here on runs_.size() is the number of channels that the loops visit.
    runs_.resize(param_.found.size());
    ordinary_.Reserve(runs_.size(), kDesiredBlockSize);
}

int FindClipping::GetDesiredBlockSize() const {
    return kDesiredBlockSize;
}

void FindClipping::Start(float* result) {
    DSPMultiPassAnalyzer::Start(result);
    for (std::size_t c = 0; c < runs_.size(); ++c) {
        runs_[c] = {};
        param_.channelMax[c] = 0;
        // The minimum starts at the largest float so that the first block replaces it, whatever
        // its sign. The maximum starts at 0, so a channel with only negative samples keeps 0.
        param_.channelMin[c] = std::numeric_limits<float>::max();
        param_.railCount[c] = 0;
        param_.found[c].clear();
        param_.found[c].reserve(kExpectedRuns);
    }
}

void FindClipping::Done() {
    // The selection cut this run off, so its true length is unknown and one sample is enough. If
    // the second pass stopped earlier, the positions differ and the open run is dropped.
    if (scannedTo_ == SelectionEnd())
        for (std::size_t c = 0; c < runs_.size(); ++c) CloseRun(c, scannedTo_, 1);
    DSPMultiPassAnalyzer::Done();
}

long long FindClipping::Analyze(int pass, float** buffers, int numChannels, int numFrames) {
    float* const* admitted = ordinary_.Admit(buffers, runs_.size(), FramesInSelection(numFrames));
    return pass == 0 ? FindMinMax(admitted, numChannels, numFrames)
                     : DetectClipping(admitted, numChannels, numFrames);
}

int FindClipping::FindMinMax(float* const* buffers, int /*numChannels*/, int numFrames) {
    const std::size_t frames = FramesInSelection(numFrames);
    if (frames == 0) return numFrames;
    for (std::size_t c = 0; c < runs_.size(); ++c) {
        param_.channelMax[c] =
            std::max(param_.channelMax[c], kivaccelerate::utility::Max(frames, buffers[c]));
        param_.channelMin[c] =
            std::min(param_.channelMin[c], kivaccelerate::utility::Min(frames, buffers[c]));
    }
    return numFrames;
}

int FindClipping::DetectClipping(float* const* buffers, int /*numChannels*/, int numFrames) {
    const std::size_t frames = FramesInSelection(numFrames);
    if (frames == 0) return numFrames;
    for (std::size_t c = 0; c < runs_.size(); ++c) {
        // The second pass leaves the extremes alone, so the bands are the same for every block.
        const RailBands bands(param_.channelMin[c], param_.channelMax[c], param_.tolerancePercent);
        const std::span<const float> block(buffers[c], frames);
        long long count = 0;
        for (std::size_t start = 0; start < frames; start += kScanChunk) {
            // The span begins at the block's start, not the chunk's, so that offsets stay relative
            // to the block and FindClippedAudioAfter() can add them to the current position.
            const std::span<const float> upToChunkEnd = block.first(std::min(frames, start + kScanChunk));
            const int inChunk = bands.Count(upToChunkEnd.subspan(start));
            count += inChunk;
            // An open run forbids the shortcut: a chunk without hits is where that run ends, and
            // skipping it would make the run too long.
            if (inChunk == 0 && runs_[c].rail == Rail::kNone) continue;
            // Each call returns the chunk's end or an offset beyond the one it got, so the loop
            // ends.
            for (std::size_t offset = start; offset < upToChunkEnd.size();)
                offset = FindClippedAudioAfter(c, bands, upToChunkEnd, offset);
        }
        param_.railCount[c] = static_cast<std::int32_t>(
            std::min<long long>(param_.railCount[c] + count, std::numeric_limits<std::int32_t>::max()));
    }
    scannedTo_ = GetCurrentPosition() + static_cast<long long>(frames);
    return numFrames;
}

std::size_t FindClipping::FindClippedAudioAfter(std::size_t channel, const RailBands& bands,
                                                std::span<const float> block, std::size_t offset) {
    // Time off the rails is tracked as a run of kNone. With positive samples from 1001 to 1004, a
    // call at 1000 opens the run at 1001 and returns 1002; the next stops at 1005 and closes a run
    // of 4.
    const Rail rail = runs_[channel].rail;
    while (offset < block.size() && bands.RailOf(block[offset]) == rail) ++offset;
    if (offset == block.size()) return offset;

    const long long position = GetCurrentPosition() + static_cast<long long>(offset);
    CloseRun(channel, position, param_.minRunLength);
    runs_[channel] = {bands.RailOf(block[offset]), position};
    return offset + 1;
}

void FindClipping::CloseRun(std::size_t channel, long long end, int minLength) {
    // Emptying the slot first means that a run too short to list is forgotten as well, and that
    // none is closed twice.
    const Run run = std::exchange(runs_[channel], {});
    if (run.rail == Rail::kNone || end - run.start < std::max(minLength, 1)) return;
    param_.found[channel].push_back(
        {run.start, static_cast<std::uint32_t>(std::min(end - run.start, kLongestRecordedRun)), 0});
}

std::size_t FindClipping::FramesInSelection(int numFrames) const {
    // Near the end only part of a block counts: at position 8192 with the selection ending at
    // 10000, a block of 4096 gives 1808 frames, and a later block gives 0.
    return static_cast<std::size_t>(utility::Clamped(SelectionEnd() - GetCurrentPosition(), 0, numFrames));
}

}  // namespace dsp::noclip
