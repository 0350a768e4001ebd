/*
 * Asks 1000 times real time of brown, pink and white noise, and 300 of the tones and of grey
 * noise.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "generators/TonesDSP", .speedAtLeast = 300},
    {.ours = "generators/NoiseDSP/brown", .speedAtLeast = 1000},
    {.ours = "generators/NoiseDSP/pink", .speedAtLeast = 1000},
    {.ours = "generators/NoiseDSP/white", .speedAtLeast = 1000},
    {.ours = "generators/NoiseDSP/grey", .speedAtLeast = 300},
};

}  // namespace
}  // namespace dsp::bench
