/*
 * Sets speed targets for the ambisonics benchmarks: those of order 3 against a peer library, those
 * of order 10 against real time.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "ambisonics/AmbisonicsPanner/order3", .against = "libspatialaudio/rotation", .speedAtLeast = 10},
    {.ours = "ambisonics/AmbisonicsBinauralizer/order3",
     .against = "libspatialaudio/binaural",
     .speedAtLeast = 2},
    {.ours = "ambisonics/*/order10", .speedAtLeast = 5},
};

}  // namespace
}  // namespace dsp::bench
