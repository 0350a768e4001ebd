/*
 * Asks 1000 times real time of unshaped dither, but only 50 of the shaped and adaptive kinds.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "dither/Dither/unshaped", .speedAtLeast = 1000},
    {.ours = "dither/Dither/shaped", .speedAtLeast = 50},
    {.ours = "dither/Dither/adaptive", .speedAtLeast = 50},
};

}  // namespace
}  // namespace dsp::bench
