#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/geometry.h>

#include <array>

namespace dsp::stretch::dezido {

/// A window as long as a frame, with zeros around its `length` samples.
struct FrameWindow {
    kivaccelerate::AlignedVector<float> samples;
    int length = 0;
};

/// One window a crossover band: the higher the band, the shorter. The first falls faster than it rises, which
/// leaves less of a sound ahead of its attack, and so ends before `length` says.
using AnalysisWindows = std::array<FrameWindow, FrameGeometry::kNumBands>;

AnalysisWindows MakeAnalysisWindows(const FrameGeometry& geometry);

/// The centred windows for the low and the high part of a synthesised frame. Both lengths are even, and the
/// low one is never the shorter.
struct SynthesisWindows {
    /// Allocates only when the frame has grown.
    void Update(const FrameGeometry& geometry, int synthesisHop, double timeRatio);

    FrameWindow low;
    FrameWindow high;
};

}  // namespace dsp::stretch::dezido
