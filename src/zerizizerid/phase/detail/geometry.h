#pragma once

namespace dsp::phase {

inline constexpr int kKernelTaps = 48;

/// The sizes, in samples, that follow from the analysis settings and the sample rate.
struct Geometry {
    /// `intervalMs` lies in 1..5 and `speed` in 0.1..4.
    static Geometry For(int analysisSize, double sampleRate, double intervalMs, double speed);

    int frameLength = 0;
    int hop = 0;    ///< Between two analyses.
    int guard = 0;  ///< History kept behind the plain read point, for delays and the kernel.
    int latency = 0;
    int historyLength = 0;
    int ringSize = 0;  ///< In analyses: how long estimates wait for the audio that they describe.
    double smoothingExponent = 0;
};

}  // namespace dsp::phase
