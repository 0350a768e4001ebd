#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/internal/float_fft.h>
#include <zerizizerid/stretch/dezido/detail/onset/onset_frames.h>

#include <array>
#include <span>

namespace dsp::stretch::dezido {

/// Measures how much the spectrum rises at each frame, in three views: a long window smoothed along
/// frequency, a window a quarter as long, and the 24 critical bands.
class OnsetFunction {
public:
    /// A frame is judged by this many frames on either side, and so that many frames late.
    static constexpr int kReach = 4;

    /// `fftSize` is a power of two, at least 16. Allocates.
    void Init(float sampleRate, int fftSize);

    /// Adds the frame with these fftSize samples to `frames`, and fills in the one kReach before it. A frame
    /// whose power overflows a float counts as silent.
    void AddFrame(std::span<const float> samples, OnsetFrames& frames);

private:
    static constexpr int kBands = 24;
    using Floats = kivaccelerate::AlignedVector<float>;

    /// A Kaiser window and its transform.
    class PowerAnalyzer {
    public:
        void Init(int size, double kaiserBeta);

        /// Of the middle of `samples`.
        void Analyze(std::span<const float> samples, Floats& power);

    private:
        FloatFFT fft_;
        Floats window_;
        Floats work_;
    };

    /// The eighth roots of the powers of one frame.
    struct Views {
        Floats longBins;
        Floats shortBins;
        Floats bands;
    };

    const Views& ViewsOf(std::int64_t frame) const;
    float Measure(std::span<const float> samples, Views& views);
    void SumBands(Views& views) const;
    void SmoothAlongFrequency(Floats& power) const;
    void SmoothLevel(FrameList& level, std::int64_t frame) const;
    void Detect(std::int64_t frame, OnsetFrames& frames);
    float MeanFlux(Floats Views::*view, std::int64_t frame, int reach);

    PowerAnalyzer longAnalyzer_;
    PowerAnalyzer shortAnalyzer_;
    std::array<int, kBands + 1> edgeBins_{};
    Floats smoothing_;  ///< For each bin, the share that its neighbour has in it.
    std::array<Views, 2 * kReach + 1> recent_;
    Floats later_;
    Floats earlier_;
};

}  // namespace dsp::stretch::dezido
