#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "stereo/*", .speedAtLeast = 300},
    {.ours = "stereo/*", .against = kUsualWorkload, .timeAtMost = 1.2, .workload = DecayingTail()},
};

}  // namespace
}  // namespace dsp::bench
