/*
 * Asks the exciter streams for 300 times real time, and for little extra time on a decaying tail.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "exciter/*", .speedAtLeast = 300},
    {.ours = "exciter/*", .against = kUsualWorkload, .timeAtMost = 1.2, .workload = DecayingTail()},
};

}  // namespace
}  // namespace dsp::bench
