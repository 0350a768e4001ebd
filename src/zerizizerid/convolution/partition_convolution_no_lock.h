#pragma once

#include <kivcore/export.h>

#include <cstddef>
#include <memory>

namespace dsp::convolution {

namespace detail {
class DoublingConvolver;
}

/// Convolves several inputs with several responses at once, with no delay, in calls of any size.
///
/// Each response is cut into partitions that double from 2^min to 2^max taps. Calls of a multiple of 2^min
/// frames cost least. A new object passes its inputs through. A NaN, an infinity or an input sample beyond
/// 2^20 in magnitude counts as silence. The constructor and SetTaps() allocate; processing does not, and
/// nothing takes a lock. One thread at a time.
class ZERIZIZERID_API PartitionConvolutionNoLock {
public:
    /// Sets aside the storage for responses of up to `maxTaps`; longer ones are allowed and grow it.
    /// There is one response for each output, and `minPartitionLog2` must not exceed `maxPartitionLog2`.
    PartitionConvolutionNoLock(unsigned maxTaps, unsigned numInputs, unsigned numOutputs,
                               unsigned minPartitionLog2, unsigned maxPartitionLog2);
    ~PartitionConvolutionNoLock();

    PartitionConvolutionNoLock(const PartitionConvolutionNoLock&) = delete;
    PartitionConvolutionNoLock& operator=(const PartitionConvolutionNoLock&) = delete;

    /// Loads one response of `numTaps` for each output and resets.
    ///
    /// With `keepState` and an unchanged count, the sound in progress carries on instead, and the new taps
    /// take over as each partition next runs. The last argument has no effect.
    void SetTaps(unsigned numTaps, const float* const* taps, bool keepState, bool);

    /// Clears the signal state and keeps the responses.
    void Reset();

    /// Replaces io[o][i], which must hold input i, by its convolution with response o.
    ///
    /// The first 2^min taps are applied to io[o][i] itself, and all later ones to io[0][i].
    void ProcessInPlace(unsigned frames, float* const* const* io);

    /// io[i] holds input i and takes its convolution with response 0. With more outputs, the others are
    /// worked out and dropped, so that a later call of the form above carries on where this one left off.
    void ProcessInPlace(unsigned frames, float* const* io);

    /// For an object with one input: the buffer takes its convolution with response 0. With any other number
    /// of inputs the call is ignored, and leaves the buffer and the stream as they were.
    void ProcessInPlace(unsigned frames, float* buffer);

    unsigned GetNumTaps() const;

    /// Always 0.
    int GetSystemDelay() const { return 0; }

    /// The bytes that one block and one spectrum of the largest partition take.
    std::size_t GetTemporaryMemoryBytes() const;

private:
    std::unique_ptr<detail::DoublingConvolver> convolver_;
};

}  // namespace dsp::convolution
