#pragma once

#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>

#include <functional>
#include <span>

namespace dsp::stretch::dezido {

/// The first index from `first` to `last`, both included, whose value no other beats; `first` when `last` is
/// not above it. Meant for the few bins of a region, where a vector kernel costs more to start than it saves.
template <class Beats>
int FindExtremeIndex(const float* values, int first, int last, Beats beats) {
    int index = first;
    float extreme = values[first];
    for (int k = first + 1; k <= last; ++k) {
        index = beats(values[k], extreme) ? k : index;
        extreme = beats(values[k], extreme) ? values[k] : extreme;
    }
    return index;
}
inline int FindMinimumIndex(const float* values, int first, int last) {
    return FindExtremeIndex(values, first, last, std::less{});
}
inline int FindMaximumIndex(const float* values, int first, int last) {
    return FindExtremeIndex(values, first, last, std::greater{});
}

/// The vertex of the parabola through a bin and its neighbours, at most 0.7 bins away. The first and the last
/// bin stay where they are.
float InterpolatePeak(std::span<const float> magnitude, int bin);

/// Sets the peaks of the magnitudes below `binLimit`, and the peak-to-valley ratio within their regions. A
/// spectrum without a strict maximum gets one peak in its middle.
void FindPeaks(int binLimit, ChannelSpectrum& spectrum);

}  // namespace dsp::stretch::dezido
