#pragma once

#include <zerizizerid/loudness/second_order_iir_filter.h>

#include <cstddef>

namespace dsp::detail {

/// The frequency weighting of ITU-R BS.1770 for one channel: a high shelf that models the head, then a
/// high-pass. Flushing denormals is left to the caller.
class KWeighting {
public:
    explicit KWeighting(int sampleRate);

    void Process(const float* in, float* out, std::size_t frames);

    /// Process() for two channels. A lone recursion leaves the processor waiting for its previous result, so
    /// the second one comes almost free.
    static void ProcessPair(KWeighting& first, const float* firstIn, float* firstOut, KWeighting& second,
                            const float* secondIn, float* secondOut, std::size_t frames);

private:
    float Step(float x) { return highPass_.Step(shelf_.Step(x)); }

    SecondOrderIIRFilter shelf_;
    SecondOrderIIRFilter highPass_;
};

}  // namespace dsp::detail
