/*
 * Derives the sizes that the rest of the phase code runs on. The interval sets the hop, and a
 * small table turns interval, analysis size and speed into a look-ahead counted in hops. Together
 * these give the latency, and what half a frame and the look-ahead leave of it becomes the ring
 * length.
 */
#include <zerizizerid/phase/detail/geometry.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp::phase {
namespace {

constexpr int kShortestHop = 2;
constexpr int kSpareHops = 4;
constexpr int kSmallestRing = 2;
constexpr int kLargestRing = 100;

/// How many analyses the smoothed estimate takes to catch up with the audio.
int LookAheadHops(double intervalMs, double agility) {
    struct Fit {
        double slope, offset;
    };
    // For intervals of 1, 1.5, ... 5 ms.
    constexpr std::array<Fit, 9> kFits{{{9.0, 4.5},
                                        {5.53, 5.4},
                                        {3.4, 6.3},
                                        {2.57, 6.7},
                                        {1.95, 7.1},
                                        {1.46, 7.35},
                                        {1.1, 7.6},
                                        {0.777, 7.65},
                                        {0.55, 7.7}}};
    constexpr int kMostHops = 30;
    // Rounds to the nearest half millisecond: 2.3 ms gives 3.1, so entry 3, the one for 2.5 ms.
    // The index is not clamped, so the interval must already lie in 1..5.
    const Fit& fit = kFits[static_cast<int>(intervalMs * 2 - 2 + 0.5)];
    return std::min(static_cast<int>(fit.slope / agility + fit.offset), kMostHops);
}

}  // namespace

Geometry Geometry::For(int analysisSize, double sampleRate, double intervalMs, double speed) {
    const int half = analysisSize / 2;
    const double agility = analysisSize / 512.0 * speed;
    const int lookAhead = LookAheadHops(intervalMs, agility);

    Geometry g;
    g.frameLength = analysisSize;
    g.hop = std::clamp(2 * static_cast<int>(sampleRate / 1000 * 0.5 * intervalMs), kShortestHop,
                       analysisSize - 1);
    g.guard = analysisSize / 4 + kKernelTaps;
    const int reach = half + (lookAhead + kSpareHops) * g.hop;
    g.latency = reach - g.guard / 2;
    g.historyLength = 4 * reach;
    // For 512 samples, 48 kHz, 1 ms and speed 1, the hop is 48, the look-ahead 13 and the latency
    // 984, which leaves 20 - 13 - 5 = 2 analyses.
    g.ringSize = std::clamp(g.latency / g.hop - lookAhead - half / g.hop, kSmallestRing, kLargestRing);
    g.smoothingExponent = 170 / std::pow(g.hop, 1.15) / agility;
    return g;
}

}  // namespace dsp::phase
