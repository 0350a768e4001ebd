#pragma once

namespace dsp::denoise {

/// The sizes and positions, in samples, that follow from an FFT size and an output mode.
struct AdaptiveGeometry {
    AdaptiveGeometry(int size, bool isLinearPhase);

    /// A frame runs when the input history is full.
    int HistoryLength() const { return lookAhead + analysisLength; }

    int fftSize;
    bool linearPhase;
    int overlap;
    int analysisLength;
    int hop;
    int lookAhead = 0;  ///< Where the analysis starts in the input history.
    int startPosition;  ///< Where the first sample goes in the input history.
    int outputDelay;    ///< How far behind the write position the output accumulator is read.
    int latency;
};

}  // namespace dsp::denoise
