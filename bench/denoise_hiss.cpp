/*
 * Asks the hiss remover for 200 times real time and for at least the speed of a peer.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "denoise/NoHissProcess", .speedAtLeast = 200},
    {.ours = "denoise/NoHissProcess", .against = "libavfilter/afftdn", .speedAtLeast = 1},
};

}  // namespace
}  // namespace dsp::bench
