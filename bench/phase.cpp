/*
 * Requires phase/AutoPhaseCorrection to reach a speed of at least 50.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "phase/AutoPhaseCorrection", .speedAtLeast = 50},
};

}  // namespace
}  // namespace dsp::bench
