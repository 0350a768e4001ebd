/*
 * Sets speed targets for the limiters and their building blocks, mostly 100 times real time.
 * Brickwall also has to match a peer, on the usual workload and on silence, and gets one more row
 * because the MaximizerDSP pattern matches it too.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

constexpr char kBrickwall[] = "dynamics/MaximizerDSP/Brickwall";

const Targets kTargets = {
    {.ours = kBrickwall, .against = "libavfilter/alimiter", .speedAtLeast = 1},
    {.ours = kBrickwall, .against = "libavfilter/alimiter", .speedAtLeast = 1, .workload = SilentInput()},
    {.ours = "dynamics/MaximizerDSP/*", .speedAtLeast = 100},
    {.ours = "dynamics/PDRLimiter*", .speedAtLeast = 100},
    {.ours = "dynamics/TubeLimiter*", .speedAtLeast = 100},
    {.ours = "dynamics/SimplePDRLimiter", .speedAtLeast = 100},
    {.ours = "dynamics/LimEnvelope", .speedAtLeast = 100},
    {.ours = "dynamics/Excitation", .speedAtLeast = 100},
    {.ours = "dynamics/RunningAutocorr", .speedAtLeast = 100},
};

}  // namespace
}  // namespace dsp::bench
