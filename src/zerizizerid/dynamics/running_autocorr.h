#pragma once

#include <kivcore/export.h>
#include <zerizizerid/dynamics/detail/running_sum_int.h>

#include <vector>

namespace dsp {

/// The autocorrelation of a stream over a sliding window, updated at every sample and free of drift.
///
/// Call SetMode(), then RunAutocorr() for each sample. Only SetMode() and copying allocate. One thread at a
/// time.
class ZERIZIZERID_API RunningAutocorr {
public:
    RunningAutocorr();
    RunningAutocorr(const RunningAutocorr& other);
    RunningAutocorr(RunningAutocorr&& other) noexcept;
    RunningAutocorr& operator=(const RunningAutocorr& other);
    RunningAutocorr& operator=(RunningAutocorr&& other) noexcept;
    ~RunningAutocorr();

    /// Needs 1 <= minLag <= maxLag. It restarts the sums but keeps the past samples, so the first `maxLag`
    /// products after a second call may draw on the earlier stream.
    void SetMode(unsigned windowLength, unsigned minLag, unsigned maxLag);

    /// out[lag - minLag] = the sum of the last `windowLength` products x[t] * x[t - lag], each clamped to
    /// -1 to 1 and quantised in steps of windowLength / 2^31. A window of 0 gives just the newest product.
    /// A NaN, an infinity or a sample beyond 2^20 in magnitude counts as 0.
    void RunAutocorr(float x, float* out);

private:
    std::size_t minLag_ = 0;
    std::size_t writePos_ = 0;
    std::vector<float> history_;
    std::vector<RunningSumInt> lagSums_;
};

}  // namespace dsp
