#pragma once

#include <optional>

#include <kivaccelerate/fir_state.h>
#include <kivcore/export.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

namespace dsp {

class BlockFIRFilter;

namespace detail {
/// BlockFIRFilter::Process() for the library's processors that run the filter as a stage of their own: their
/// signal, admitted already, is filtered as it is, however loud.
void ProcessAdmitted(BlockFIRFilter& filter, unsigned n, const float* in, float* out);
}  // namespace detail

/// Convolves one channel with a set of taps, in direct form and across calls.
///
/// Until it has taps, the block calls write nothing and ProcessSingle() returns 0. It adds no latency to
/// that of the taps. Only loading a new number of taps allocates. One thread at a time.
class ZERIZIZERID_API BlockFIRFilter {
public:
    /// `blockSize`, like Allocate(), announces the longest block. It sets no limit: the filter needs no work
    /// buffers, and takes any length.
    explicit BlockFIRFilter(int blockSize = 0);
    BlockFIRFilter(const float* taps, unsigned numTaps, int blockSize);

    BlockFIRFilter(const BlockFIRFilter&) = delete;
    BlockFIRFilter& operator=(const BlockFIRFilter&) = delete;

    /// Copies the taps; null or empty ones are ignored. The history stays only with `keepState` and an
    /// unchanged number of taps.
    void SetCoefficients(const float* taps, unsigned numTaps, bool keepState);

    void Allocate(unsigned maxBlock);

    /// Forgets the history and keeps the taps.
    void Reset();

    /// Filters one sample. A NaN, an infinity or a sample beyond 2^20 in magnitude counts as 0, exactly: the
    /// result and the history are those of a 0 in its place. Without taps it returns 0, whatever `x` is.
    /// Unlike the block calls, it leaves the flushing of denormals to the caller.
    float ProcessSingle(float x) { return state_ ? state_->Process(detail::AdmitSample(x)) : 0.0f; }

    /// Filters `n` samples. `out` may be `in`. A bad sample counts as 0, as in ProcessSingle(). Without taps
    /// it writes nothing, so that in place a bad sample stays where it was.
    void Process(unsigned n, const float* in, float* out);
    void ProcessInPlace(unsigned n, float* buffer) { Process(n, buffer, buffer); }

private:
    friend void detail::ProcessAdmitted(BlockFIRFilter&, unsigned, const float*, float*);

    std::optional<kivaccelerate::FIRState_Float> state_;
};

}  // namespace dsp
