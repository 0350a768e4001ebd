/*
 * Asks the click reduction stream for 100 times real time.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {{.ours = "declick/ClickReduction", .speedAtLeast = 100}};

}  // namespace
}  // namespace dsp::bench
