/*
 * Marks the samples of a residual that stand out from their surroundings, and returns where each
 * run of marks starts. MarkClicks() takes the steps in a fixed order, each using the last one's
 * result: running energy with outliers replaced, local level, marks for single samples, joined
 * runs. The working buffers are members sized by the constructor, so one object can serve one call
 * at a time, for blocks up to the maximum length. The span returned views runStarts_, and holds
 * only until the next call.
 */
#include <kivaccelerate/utility.h>
#include <zerizizerid/declick/detail/click_marker.h>
#include <zerizizerid/utils/clamp.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

namespace dsp::declick {
namespace {

namespace vec = kivaccelerate::utility;

constexpr std::uint32_t kHalfSpanAtReferenceRate = 30;
constexpr std::uint32_t kReferenceRate = 44100;
constexpr float kStrongFactor = 10;
constexpr float kQuantizationStep = 1;
constexpr int kSegmentLength = 1024;
constexpr int kShortestGap = 10;
// Starts within a segment are at least 11 samples apart, so 1024 samples hold at most 1024 / 11 +
// 1 = 94, at positions 0, 11 and so on to 1023.
constexpr int kMaxRunsPerSegment = kSegmentLength / (kShortestGap + 1) + 1;

/// A coarse distribution of the residual, in bins from 0 to its peak.
class Histogram {
public:
    // `peak` must be above 0, as it is the divisor. MarkClicks() returns early for a peak of 0.
    Histogram(std::span<const float> residual, float peak) : peak_(peak) {
        for (const float value : residual)
            ++counts_[static_cast<int>(utility::Clamped(value * kTopBin / peak, 0, kTopBin))];
    }

    /// The level that the largest `count` values reach, and at least one bin.
    float LevelOfTop(int count) const {
        int bin = kTopBin;
        // Stopping at bin 1 keeps the level above 0 even if nearly all values are tiny. A block
        // under 100 samples asks for the top 0 values, and the search then ends at once in the top
        // bin.
        for (int seen = counts_[bin]; seen < count && bin > 1;) seen += counts_[--bin];
        return static_cast<float>(bin) * peak_ / kTopBin;
    }

private:
    static constexpr int kTopBin = 99;

    float peak_;
    std::array<int, kTopBin + 1> counts_{};
};

}  // namespace

ClickMarker::ClickMarker(int maxBlockLength, int sampleRate)
    : halfSpan_(static_cast<int>(kHalfSpanAtReferenceRate * static_cast<std::uint32_t>(sampleRate) /
                                 kReferenceRate)),
      cumulativeEnergy_(maxBlockLength),
      localLevel_(maxBlockLength) {
    // Room for the worst case, so that JoinRuns() does not allocate: 4096 samples give 5 * 94 =
    // 470 entries.
    runStarts_.reserve(static_cast<std::size_t>(maxBlockLength / kSegmentLength + 1) * kMaxRunsPerSegment);
}

std::span<const int> ClickMarker::MarkClicks(std::span<const float> residual, float factor,
                                             std::span<Mark> marks) {
    assert(residual.size() == marks.size() && residual.size() <= localLevel_.size());
    const auto length = static_cast<int>(residual.size());
    runStarts_.clear();
    const float peak = vec::MaxAbs(residual.size(), residual.data());
    if (peak == 0) {
        std::ranges::fill(marks, Mark::kClean);
        return runStarts_;
    }
    AccumulateClippedEnergy(residual, peak);
    MeasureLocalLevel(length);
    Classify(residual, factor, marks);
    for (int start = 0; start < length; start += kSegmentLength)
        JoinRuns(marks, {start, std::min(start + kSegmentLength, length)});
    return runStarts_;
}

// The top percent counts as the median, so that a click does not raise the level it is judged against.
void ClickMarker::AccumulateClippedEnergy(std::span<const float> residual, float peak) {
    const auto length = static_cast<int>(residual.size());
    const Histogram histogram(residual, peak);
    const float outlierLevel = histogram.LevelOfTop(length / 100);
    const float medianLevel = histogram.LevelOfTop(length / 2);
    float energy = 0;
    for (int n = 0; n < length; ++n) {
        const float value = residual[n] <= outlierLevel ? residual[n] : medianLevel;
        energy += value * value;
        cumulativeEnergy_[n] = energy;
    }
}

void ClickMarker::MeasureLocalLevel(int length) {
    for (int n = 0; n < length; ++n) {
        const int first = std::max(n - halfSpan_, 0);
        const int last = std::min(n + halfSpan_, length - 1);
        // The difference covers samples first + 1 to last, which makes last - first the exact
        // count for the mean. At 44100 Hz, n = 100 takes in the 60 samples from 71 to 130. Near
        // the ends the window is cut short, and an empty one gives a level of 0.
        const float energy = cumulativeEnergy_[last] - cumulativeEnergy_[first];
        localLevel_[n] = last > first ? energy / static_cast<float>(last - first) : 0;
    }
    vec::Sqrt(length, localLevel_.data(), localLevel_.data());
}

void ClickMarker::Classify(std::span<const float> residual, float factor, std::span<Mark> marks) const {
    const float* level = localLevel_.data();
    for (std::size_t n = 0; n < marks.size(); ++n) {
        // The added step keeps tiny residuals clean where the level is 0. With a level of 4 and a
        // factor of 3, a click starts at 13 and a strong one at 41. A factor above 10 leaves only
        // strong clicks.
        const auto exceeds = [&](float times) { return residual[n] >= times * level[n] + kQuantizationStep; };
        marks[n] = !exceeds(factor)         ? Mark::kClean
                   : exceeds(kStrongFactor) ? Mark::kStrongClick
                                            : Mark::kClick;
    }
}

// Close marks become one run, all of it as strong as its strongest sample.
void ClickMarker::JoinRuns(std::span<Mark> marks, Run segment) {
    for (int start = segment.start; start < segment.end; ++start) {
        if (marks[start] == Mark::kClean) continue;
        Mark strongest = marks[start];
        int last = start;
        // The distance is counted from the last mark, not from the start, so a run can grow long.
        // After a mark at 100, one at 110 joins the run and one at 111 starts another. Runs stop
        // at the segment's end, so a click across it gives two starts.
        for (int n = start + 1; n < segment.end && n - last <= kShortestGap; ++n) {
            if (marks[n] == Mark::kClean) continue;
            strongest = std::max(strongest, marks[n]);
            last = n;
        }
        std::fill(marks.begin() + start, marks.begin() + last + 1, strongest);
        runStarts_.push_back(start);
        // The loop's increment then goes on just behind the run.
        start = last;
    }
}

}  // namespace dsp::declick
