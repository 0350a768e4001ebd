#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "phaser/*", .speedAtLeast = 300},
    {.ours = "phaser/*", .against = kUsualWorkload, .timeAtMost = 1.2, .workload = DecayingTail()},
};

}  // namespace
}  // namespace dsp::bench
