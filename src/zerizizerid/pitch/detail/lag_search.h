#pragma once

#include <zerizizerid/fft/lfft.h>
#include <zerizizerid/pitch/mono_buffer_ring.h>

#include <memory>
#include <vector>

namespace dsp::pitch {

/// Finds where the pitch shifter's next segment best continues the previous one.
class LagSearch {
public:
    /// The lag, above `shortestLag` and below 4/5 of the segment, at which `source` has the greatest
    /// normalised correlation with `reference`; 0 if there is none. Reads half a transform of each, which
    /// is at most two segments or 128 samples. Allocates when the transform size changes.
    int Find(const MONOBUFFERRING& source, const float* reference, int segmentFrames, int shortestLag);

private:
    void Plan(int size);
    void Correlate();

    std::unique_ptr<FFTWORKINGDATA> fft_;
    int size_ = 0;
    std::vector<float> re_, im_;
    std::vector<float> sourceEnergy_, referenceEnergy_;
};

}  // namespace dsp::pitch
