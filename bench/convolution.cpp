/*
 * Holds the partitioned convolvers to 1.5 times the speed of a peer, at blocks of 64 and of 512
 * frames.
 */
#include <harness/targets.h>

namespace dsp::bench {
namespace {

Target AgainstZita(int blockFrames) {
    return {
        .ours = "convolution/PartitionConvolution*",
        .against = "zita/convolver",
        .speedAtLeast = 1.5,
        .workload = {.name = std::to_string(blockFrames), .blockFrames = blockFrames, .slowestBlock = true}};
}

const Targets kTargets = {AgainstZita(64), AgainstZita(512)};

}  // namespace
}  // namespace dsp::bench
