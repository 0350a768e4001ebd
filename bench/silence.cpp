/*
 * Requires a speed of at least 500 from both FindLevels and FindSilence.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "silence/FindLevels", .speedAtLeast = 500},
    {.ours = "silence/FindSilence", .speedAtLeast = 500},
};

}  // namespace
}  // namespace dsp::bench
