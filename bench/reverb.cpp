#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "reverb/*", .speedAtLeast = 100},
    {.ours = "reverb/*", .against = kUsualWorkload, .timeAtMost = 1.2, .workload = DecayingTail()},
};

}  // namespace
}  // namespace dsp::bench
