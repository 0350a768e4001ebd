#pragma once

#include <zerizizerid/stretch/zavor/detail/envelope_warper.h>
#include <zerizizerid/stretch/zavor/detail/timeline_ring.h>

#include <vector>

namespace dsp::stretch::zavor {

/// Moves the spectral envelope of a stream, in overlapping frames, with a delay of FftSizeFor() frames.
class Formant {
public:
    static int FftSizeFor(float sampleRate);

    /// No call processes more than `maxFrames`.
    Formant(unsigned channels, float sampleRate, Frames maxFrames);

    /// Takes `count` frames at `position` of `in` as the next of the stream, and writes as many to the same
    /// place in `out`. The envelope's frequencies are scaled by `ratio`.
    void Process(const TimelineRing& in, TimelineRing& out, Frames position, Frames count, float ratio);

private:
    void ProcessFrame(unsigned channel, float ratio, bool glide);

    int fftSize_;
    int hop_;
    FloatFFT fft_;
    kivaccelerate::AlignedVector<float> window_, frame_, spectrum_, block_;
    std::vector<EnvelopeWarper> warpers_;
    TimelineRing input_;
    TimelineRing output_;
    Frames written_ = 0;
    Frames frameStart_;
};

}  // namespace dsp::stretch::zavor
