/*
 * Asks the chorusflanger streams for 100 times real time, and for little extra time on a decaying
 * tail.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "chorusflanger/*", .speedAtLeast = 100},
    {.ours = "chorusflanger/*", .against = kUsualWorkload, .timeAtMost = 1.2, .workload = DecayingTail()},
};

}  // namespace
}  // namespace dsp::bench
