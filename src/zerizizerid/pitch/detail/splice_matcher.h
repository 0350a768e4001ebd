#pragma once

#include <zerizizerid/pitch/detail/correction_data.h>

#include <vector>

namespace dsp::pitch {

/// Finds where a signal lies closest to a pattern, by FFT.
class SpliceMatcher {
public:
    SpliceMatcher() = default;

    /// Plans every transform that a search of up to `capacity` offsets and pattern frames together can need,
    /// so that none allocates.
    explicit SpliceMatcher(int capacity);

    /// The offset below `offsets` with the least squared distance, the later of equals. Unless `forced`, a
    /// poor match gives -1: one where 1 + the squared distance exceeds 0.4 × (1 + the pattern's energy).
    /// Reads `offsets` + `length` frames of `search`.
    int Match(const float* search, const float* pattern, int offsets, int length, bool forced);

private:
    void Convolve(int size);

    std::vector<CopyableFFT> plans_;  ///< By order.
    std::vector<float> energy_;
    std::vector<float> searchRe_, searchIm_, patternRe_, patternIm_;
};

/// The squared distance between two stretches of `count` frames.
double GetCorrelationAndSQ(const float* a, const float* b, unsigned count);

/// The gain that takes the peak of the `count` frames from `at` halfway to the peak of those before; 1 for
/// silence.
float GetInsertWaveScale(const float* at, unsigned count);

}  // namespace dsp::pitch
