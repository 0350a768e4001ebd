/*
 * Asks both noise removers, NoNoiseProcess and AdaptiveNoise, for 200 times real time and for at
 * least the speed of the same peer.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "denoise/NoNoiseProcess", .speedAtLeast = 200},
    {.ours = "denoise/AdaptiveNoise", .speedAtLeast = 200},
    {.ours = "denoise/NoNoiseProcess", .against = "libavfilter/afftdn", .speedAtLeast = 1},
    {.ours = "denoise/AdaptiveNoise", .against = "libavfilter/afftdn", .speedAtLeast = 1},
};

}  // namespace
}  // namespace dsp::bench
