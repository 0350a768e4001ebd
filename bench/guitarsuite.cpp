/*
 * Asks 300 times real time of the guitar effects, except for BoxModeler, which needs 100. On a
 * decaying tail each may take at most 1.2 times as long as the same effect takes on the usual
 * workload.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "guitarsuite/BoxModeler", .speedAtLeast = 100},
    {.ours = "guitarsuite/Retro", .speedAtLeast = 300},
    {.ours = "guitarsuite/Rez", .speedAtLeast = 300},
    {.ours = "guitarsuite/TalkBox", .speedAtLeast = 300},
    {.ours = "guitarsuite/GarageFuzz", .speedAtLeast = 300},
    {.ours = "guitarsuite/SmoothOverdrive", .speedAtLeast = 300},
    {.ours = "guitarsuite/StraightFuzz", .speedAtLeast = 300},
    {.ours = "guitarsuite/*", .against = kUsualWorkload, .timeAtMost = 1.2, .workload = DecayingTail()},
};

}  // namespace
}  // namespace dsp::bench
