/*
 * Holds the vocoder to the speed of one peer benchmark, and the time-domain stretcher to twice
 * that of another.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "dezido/Vocoder", .against = "rubberband/R3", .speedAtLeast = 1},
    {.ours = "dezido/TimeDomain", .against = "rubberband/R2", .speedAtLeast = 2},
};

}  // namespace
}  // namespace dsp::bench
