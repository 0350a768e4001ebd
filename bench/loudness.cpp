/*
 * Sets minimum speeds for three loudness entries, two of them paired with a libebur128 peer.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "loudness/Itu1770", .against = "libebur128/Integrated", .speedAtLeast = 2},
    {.ours = "loudness/TruePeak", .against = "libebur128/TruePeak", .speedAtLeast = 4},
    {.ours = "loudness/SecondOrderIIRFilter", .speedAtLeast = 100},
};

}  // namespace
}  // namespace dsp::bench
