/*
 * Sets speed targets for compressors and the hard limiter, some against a peer and some against
 * real time. The hard limiter meets its peer twice, on the usual workload and on silent input.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

constexpr char kHardLimit[] = "dynamics/HardLimit";

const Targets kTargets = {
    {.ours = kHardLimit, .against = "libavfilter/alimiter", .speedAtLeast = 1},
    {.ours = kHardLimit, .against = "libavfilter/alimiter", .speedAtLeast = 1, .workload = SilentInput()},
    {.ours = "dynamics/SingleBandCompressorDSP", .against = "libavfilter/acompressor", .speedAtLeast = 1},
    {.ours = "dynamics/HardLimit/oversampled", .speedAtLeast = 100},
    {.ours = "dynamics/DynamicsBand", .speedAtLeast = 100},
    {.ours = "dynamics/IntraClip", .speedAtLeast = 100},
};

}  // namespace
}  // namespace dsp::bench
