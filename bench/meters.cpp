#include <harness/targets.h>

namespace dsp::bench {
namespace {

const Targets kTargets = {{.ours = "meters/*", .speedAtLeast = 100}};

}  // namespace
}  // namespace dsp::bench
