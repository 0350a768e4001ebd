/*
 * Keeps a ring of the last maxLag samples and one running sum per lag. Each RunAutocorr() pushes
 * the products of the new sample with the lagged ones, and then stores the sample.
 */
#include <zerizizerid/dynamics/running_autocorr.h>

#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <cassert>

namespace dsp {

RunningAutocorr::RunningAutocorr() = default;
RunningAutocorr::RunningAutocorr(const RunningAutocorr&) = default;
RunningAutocorr::RunningAutocorr(RunningAutocorr&&) noexcept = default;
RunningAutocorr& RunningAutocorr::operator=(const RunningAutocorr&) = default;
RunningAutocorr& RunningAutocorr::operator=(RunningAutocorr&&) noexcept = default;
RunningAutocorr::~RunningAutocorr() = default;

void RunningAutocorr::SetMode(unsigned windowLength, unsigned minLag, unsigned maxLag) {
    assert(minLag >= 1 && minLag <= maxLag);
    minLag_ = minLag;
    lagSums_.resize(maxLag - minLag + 1);
    for (RunningSumInt& sum : lagSums_) sum.Init(windowLength);
    history_.resize(maxLag);
    writePos_ = 0;
}

void RunningAutocorr::RunAutocorr(float x, float* out) {
    if (history_.empty()) return;
    // A bad sample counts as silence, in the history as well as in its own products.
    x = detail::AdmitSample(x);
    for (std::size_t i = 0; i < lagSums_.size(); ++i) {
        const std::size_t lag = minLag_ + i;
        // writePos_ is the next slot to write, and counting back from it wraps at the start: in a
        // ring of 4 at position 1, lag 3 is slot 2.
        const float past = history_[lag <= writePos_ ? writePos_ - lag : writePos_ + history_.size() - lag];
        out[i] = lagSums_[i].Push(utility::Clamped(past * x, -1, 1));
    }
    // Stored last, since this slot still held the oldest sample, which the longest lag needs.
    history_[writePos_] = x;
    if (++writePos_ == history_.size()) writePos_ = 0;
}

}  // namespace dsp
