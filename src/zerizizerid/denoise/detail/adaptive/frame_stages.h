#pragma once

/// @file
/// The transforms of one frame. They hold nothing from frame to frame, so one of each serves every channel.
/// Only construction allocates.

#include <kivaccelerate/fft.h>
#include <zerizizerid/denoise/detail/adaptive/geometry.h>
#include <zerizizerid/denoise/detail/remover/bin_math.h>

#include <memory>

namespace dsp::denoise {

/// The transform and the frame that the analysis and the output of every frame take in turn. Sharing them
/// keeps one set of transform tables and one work area in the cache instead of two. Nothing in them lasts
/// from one use to the next.
struct FrameWorkspace {
    explicit FrameWorkspace(const AdaptiveGeometry& geometry);

    kivaccelerate::transform::RealFFT<double> fft;
    Bins frame;  ///< N + 2 values: the samples, then the bins.
};

/// Measures the newest stretch of an input history for the engine. Entry k of both results is bin k + 1.
class FrameAnalysis {
public:
    explicit FrameAnalysis(const AdaptiveGeometry& geometry);

    /// Fills `levelDb`, of N/2 + 1 entries, and Magnitudes(). The levels go to the caller, who may keep
    /// them for the next frame without copying them.
    void Analyze(FrameWorkspace& workspace, const float* history, Bins& levelDb);

    const Bins& Magnitudes() const { return magnitude_; }

private:
    AdaptiveGeometry geometry_;
    Bins window_;
    /// The windowed samples of an analysis shorter than the transform, then zeros that stay: a transform
    /// into another array leaves its input intact. Empty where the two are as long.
    Bins padded_;
    Bins magnitude_;
};

/// Applies the gains of bins 1 to N/2 - 1 to an input history, and adds the result to N output samples.
class FrameOutput {
public:
    /// The form that `geometry` asks for.
    static std::unique_ptr<FrameOutput> Create(const AdaptiveGeometry& geometry);

    virtual ~FrameOutput() = default;
    virtual void Add(FrameWorkspace& workspace, const float* history, const double* gains,
                     float* accumulator) = 0;
};

}  // namespace dsp::denoise
