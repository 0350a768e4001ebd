/*
 * Enters two convolvers from internal headers in the catalogue as static objects, both loaded with
 * the hall response and limited to fixed blocks.
 */
#include <convolution/hall.h>
#include <zerizizerid/convolution/internal/uniform_partition_convolution.h>

namespace dsp::test {
namespace {

using convolution::UniformPartitionConvolution;

const Catalogued kMultiStage = PartitionConvolutionEntry();

const Catalogued kUniform = Entry<UniformPartitionConvolution>{
    .name = "convolution/UniformPartitionConvolution",
    .kind = Kind::kInPlaceEffect,
    .prepare =
        [](UniformPartitionConvolution& convolver, const Format& f) {
            // The response is a temporary, so its pointers are valid only until this statement
            // ends.
            convolver.Init(f.channels, 3000, HallResponse(f).Pointers(), f.maxFrames);
        },
    .process = [](UniformPartitionConvolution& convolver, Block& b) { convolver.Process(b.out, {}); },
    .limits = {.fixedBlocks = true},
};

}  // namespace
}  // namespace dsp::test
