#pragma once

/// @file
/// The response that the convolvers are checked and timed with.

#include <support/catalogue.h>
#include <support/signals.h>
#include <zerizizerid/convolution/internal/partition_convolution.h>

#include <algorithm>

namespace dsp::test {

/// The direct sound and two seconds of quiet reverberation, different on each channel. At a rate that it
/// was not recorded for, it is as long as at the nearest that it was.
inline Signal HallResponse(const Format& format) {
    constexpr int kLowestRate = 8000;
    constexpr int kHighestRate = 192000;
    const int recordedRate = std::clamp(format.sampleRate, kLowestRate, kHighestRate);
    Signal response = NoiseSignal(format.channels, FramesIn(2, recordedRate), 1e-3);
    for (Samples& channel : response) channel.front() = 1;
    return response;
}

/// The shared library does not export this class, so each program that can reach it lists it for itself.
inline Entry<convolution::PartitionConvolution> PartitionConvolutionEntry() {
    using convolution::PartitionConvolution;
    return {
        .name = "convolution/PartitionConvolution",
        .prepare =
            [](PartitionConvolution& convolver, const Format& format) {
                usual::Prepare(convolver, format);
                Signal response = HallResponse(format);
                convolver.SetTaps(response.Pointers(), static_cast<int>(response.Frames()), format.channels);
            },
        .process = [](PartitionConvolution& convolver,
                      Block& b) { convolver.ProcessBlock(b.in, b.frames, b.out); },
        .limits = {.fixedBlocks = true},
        .checks = {.frames = 32768, .tailSeconds = 2.5},
    };
}

}  // namespace dsp::test
