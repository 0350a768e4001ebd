/*
 * Asks the eq streams for 200 times real time, and ParametricEQ also for the speed of a peer.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "eq/*", .speedAtLeast = 200},
    {.ours = "eq/ParametricEQ", .against = "libavfilter/equalizer", .speedAtLeast = 1},
};

}  // namespace
}  // namespace dsp::bench
