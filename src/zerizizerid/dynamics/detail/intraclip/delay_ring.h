#pragma once

#include <zerizizerid/framework/data_tail.h>

namespace dsp::intraclip {

/// The recent past of every channel. Only the constructor allocates.
class DelayRing {
public:
    DelayRing(int numChannels, int delay, int blockSize) {
        ring_.SetTailMode(numChannels, 0, blockSize, delay, true);
    }

    void Clear() { ring_.Reset(); }

    void Write(const float* const* src, int count) { ring_.AppendCircular(src, count, 0); }

    /// Copies the `count` frames that end `back` frames, at most the delay, before the newest.
    void Read(int back, float* const* dst, int count) const {
        ring_.ExtractCircular(dst, count, -(back + count), 0, DataTail::kAllChannels);
    }

private:
    DataTail ring_;
};

}  // namespace dsp::intraclip
