/*
 * Requires a minimum speed of pitch correction, and measures pitch/Stretch against the pitch
 * shifters of Rubber Band and SoundTouch.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "pitch/PitchCorrectDSP", .speedAtLeast = 30},
    {.ours = "pitch/Stretch", .against = "rubberband/R2/pitch", .speedAtLeast = 4},
    {.ours = "pitch/Stretch", .against = "soundtouch/pitch"},
};

}  // namespace
}  // namespace dsp::bench
