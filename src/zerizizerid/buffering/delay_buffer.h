#pragma once

#include <kivcore/export.h>

#include <vector>

namespace dsp {

/// The most recent samples of one channel. Once it is full, each new sample replaces the oldest.
///
/// Reading consumes nothing. Samples come out as they went in, bit for bit, NaNs, infinities and huge values
/// too. Only Init() and copying allocate. One thread at a time.
class ZERIZIZERID_API DelayBuffer {
public:
    /// History in place, as two ranges: the first holds the older samples, and is empty only if both are.
    /// The next Write() or Init() invalidates them.
    struct WorkChunks {
        float* firstBegin;
        float* firstEnd;
        float* secondBegin;
        float* secondEnd;
    };

    /// Makes room for `size` frames and empties the history.
    void Init(int size);

    /// Empties the history.
    void Reset();

    /// Appends `frames` samples. Of more than the size, only the newest are kept.
    void Write(const float* src, int frames);

    /// The frames of history held: those written since Init() or Reset(), up to the size.
    int GetValidDataSize() const;

    /// Copies up to `frames` of history, oldest first, after skipping the `offset` (0 or more) oldest.
    /// Returns the number copied; the rest of `dst` is untouched.
    int Read(float* dst, int frames, int offset) const;

    /// The history without its `offset` (0 or more) oldest frames.
    WorkChunks GetWorkChunks(int offset) const;

private:
    int Size() const { return static_cast<int>(samples_.size()); }
    void IncrementPosition(int frames);

    std::vector<float> samples_;
    int writePosition_ = 0;
    bool wrapped_ = false;
};

}  // namespace dsp
