/*
 * Asks the crossover streams for at least 200 times real time.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {
    {.ours = "crossover/*", .speedAtLeast = 200},
};

}  // namespace
}  // namespace dsp::bench
