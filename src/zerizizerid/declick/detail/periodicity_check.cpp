/*
 * Steps a 1024-sample frame through the block, 256 samples at a time, and gathers the run starts
 * inside it. If there are enough, the estimator proposes a period from the waveform at the first
 * of them, and a grid of that spacing is shifted until it suits the starts. A good fit clears the
 * marks of the runs on the grid, while the others keep theirs. The starts must ascend, as they are
 * found by binary search.
 */
#include <zerizizerid/declick/detail/periodicity_check.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>

namespace dsp::declick {
namespace {

constexpr int kFrameLength = 1024;
constexpr int kFrameHop = 256;
constexpr int kFewestRuns = 4;
constexpr int kMaxRunsPerFrame = 200;
constexpr float kPeriodsPerTolerance = 20;

/// How the runs of a frame fall on points that lie one period apart.
struct GridFit {
    std::array<bool, kMaxRunsPerFrame> fits{};
    std::array<int, kMaxRunsPerFrame> points{};
    int misfits = 0;
    float deviation = 0;  ///< Summed with its sign.
    float distance = 0;   ///< Summed in whole samples.
};

GridFit FitAtPhase(std::span<const int> runStarts, float period, float phase) {
    // Truncated: a period of 100 gives 5, so runs up to 4 samples off still fit, while a period
    // under 20 gives 0, which no run can meet.
    const auto tolerance = static_cast<int>(period / kPeriodsPerTolerance);
    GridFit fit;
    for (std::size_t i = 0; i < runStarts.size(); ++i) {
        const float offset = static_cast<float>(runStarts[i]) - phase;
        // Rounds to the nearest point on either side of the phase: with a period of 100, an offset
        // of 260 gives point 3 and deviation -40, and -260 gives point -3 and deviation 40.
        const auto point = static_cast<int>((offset + (offset >= 0 ? period : -period) / 2) / period);
        const float deviation = offset - static_cast<float>(point) * period;
        const int distance = std::abs(static_cast<int>(deviation));
        const bool pointTaken = i > 0 && fit.fits[i - 1] && fit.points[i - 1] == point;
        fit.points[i] = point;
        fit.fits[i] = distance < tolerance && !pointTaken;
        fit.misfits += fit.fits[i] ? 0 : 1;
        fit.deviation += deviation;
        fit.distance += static_cast<float>(distance);
    }
    return fit;
}

/// Starts with the grid on the first run, and moves it by the mean deviation for as long as that helps.
GridFit FitGrid(std::span<const int> runStarts, int period) {
    constexpr float kJustBelow = 0.001f;
    const auto count = static_cast<int>(runStarts.size());
    GridFit best{.misfits = count};
    auto phase = static_cast<float>(runStarts.front());
    for (int distanceToBeat = period - 1;;) {
        GridFit fit = FitAtPhase(runStarts, static_cast<float>(period), phase);
        const auto limit = static_cast<float>(distanceToBeat);
        if (fit.misfits < best.misfits) {
            // Fewer misfits earn another try, however far off the runs are in all.
            if (fit.distance > limit) fit.distance = limit - kJustBelow;
            best = fit;
        } else if (fit.misfits == best.misfits && fit.distance < limit) {
            best = fit;
        }
        // With a period of 100 and runs at 0, 106, 206 and 306, the mean deviation of 4.5 moves
        // the phase to 5, which leaves one misfit. The next mean, -0.5, moves it to 4, where all
        // four fit.
        const int shift = RoundHalfAway(static_cast<double>(fit.deviation / static_cast<float>(count)));
        const auto distance = static_cast<int>(fit.distance);
        // Going on requires a smaller distance than before, so the loop must end.
        if (best.misfits == 0 || shift == 0 || distance >= distanceToBeat) return best;
        distanceToBeat = distance;
        phase += static_cast<float>(shift);
    }
}

/// Most of the runs lie on the grid, and leave no long stretch of it empty.
bool IsPeriodic(const GridFit& fit, int count) {
    // Whole-number division: 4 or 5 runs allow no misfit, and 6 allow one.
    if (fit.misfits >= count / 3) return false;
    std::optional<int> previous;
    for (int i = 0; i < count; ++i) {
        if (!fit.fits[i]) continue;
        // Among four runs, neighbours on the grid may have one empty point between them, but not
        // two.
        if (previous && fit.points[i] - *previous > count - 2) return false;
        previous = fit.points[i];
    }
    return true;
}

void Unmark(std::span<Mark> marks, int start) {
    const auto first = marks.begin() + start;
    std::fill(first, std::find(first, marks.end(), Mark::kClean), Mark::kClean);
}

}  // namespace

void PeriodicityCheck::UnmarkPeriodicRuns(const float* block, std::span<const int> runStarts,
                                          std::span<Mark> marks) {
    int lastChecked = 0;
    for (int start = 0; start + kFrameLength < std::ssize(marks); start += kFrameHop) {
        const std::span inFrame{std::ranges::lower_bound(runStarts, start),
                                std::ranges::lower_bound(runStarts, start + kFrameLength)};
        // Without a run later than the last one checked, this frame has nothing that an earlier
        // frame lacked.
        if (inFrame.empty() || inFrame.back() <= lastChecked) continue;
        if (inFrame.size() >= kFewestRuns) CheckFrame(block, inFrame, marks);
        lastChecked = inFrame.back();
    }
}

void PeriodicityCheck::CheckFrame(const float* block, std::span<const int> runStarts, std::span<Mark> marks) {
    const auto count = static_cast<int>(runStarts.size());
    assert(count <= kMaxRunsPerFrame);
    const std::optional<int> period = estimator_.Estimate(block + runStarts.front());
    if (!period) return;
    const GridFit fit = FitGrid(runStarts, *period);
    if (!IsPeriodic(fit, count)) return;
    // The cleared runs stay in runStarts, so they still count as evidence in overlapping frames.
    for (int i = 0; i < count; ++i)
        if (fit.fits[i]) Unmark(marks, runStarts[i]);
}

}  // namespace dsp::declick
