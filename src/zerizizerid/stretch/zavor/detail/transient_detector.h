#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/internal/float_fft.h>
#include <zerizizerid/stretch/zavor/detail/input_ring.h>

#include <span>
#include <vector>

namespace dsp::stretch::zavor {

/// Finds attacks as peaks of the spectral flux between frames of about 4 ms.
///
/// Each batch of input is judged by itself, so an attack in the first or last frame of one is missed.
class TransientDetector {
public:
    static constexpr Frames kNone = -1;

    explicit TransientDetector(const Sound& sound);

    /// Looks at the frames that the newest `count` frames of `input` complete.
    void Analyze(const InputRing& input, Frames count);

    /// The position of the strongest transient in [from, from + count), or kNone. The end of the sound
    /// counts as one.
    Frames FindTransient(Frames from, Frames count) const;

private:
    void ComputeFlux(const InputRing& input, std::span<float> batch);
    void MeasureFrame(const InputRing& input, Frames frame);
    void PickPeaks(std::span<float> batch) const;

    Sound sound_;
    int hop_;
    FloatFFT fft_;
    kivaccelerate::AlignedVector<float> window_, frame_, spectrum_, levels_, previousLevels_;
    std::vector<float> transients_;
    Frames onsetFrames_ = 0;
    Frames leftover_ = 0;
};

}  // namespace dsp::stretch::zavor
