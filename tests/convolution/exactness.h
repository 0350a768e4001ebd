#pragma once

#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>

namespace dsp::test {

/// Dense noise at first and scattered spikes after it, so that the direct twin stays quick.
inline Signal SparseNoise(int channels, std::size_t frames) {
    Signal signal = NoiseSignal(channels, frames);
    for (Samples& channel : signal)
        for (std::size_t i = 200; i < frames; ++i)
            if (i % 97 != 0) channel[i] = 0;
    return signal;
}

/// How far `output` lies from the convolution of `input` with `taps`, from `first` on, against its peak.
inline double ConvolutionError(SampleSpan input, SampleSpan taps, SampleSpan output, std::size_t first = 0) {
    const Samples want = Slice(DirectConvolution(input, taps), first, input.size() - first);
    return MaxDifference(want, output.subspan(first)) / Peak(want);
}

inline constexpr double kConvolutionTolerance = 1e-5;

}  // namespace dsp::test
