/*
 * Measures ZavorEngine against Rubber Band's R2, with a minimum speed, and against SoundTouch's
 * tempo change.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "zavor/ZavorEngine", .against = "rubberband/R2", .speedAtLeast = 4},
    {.ours = "zavor/ZavorEngine", .against = "soundtouch/tempo"},
};

}  // namespace
}  // namespace dsp::bench
