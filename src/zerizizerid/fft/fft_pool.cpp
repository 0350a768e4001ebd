/*
 * Creates FFT states lazily, one slot per order, and lets them share a work buffer that only
 * grows, to the largest size requested.
 */
#include <zerizizerid/fft/fft_pool.h>

#include <utility>

namespace dsp {

FFTPool::FFTPool(const std::string& name) : name_(name) {}

void FFTPool::AddOrder(unsigned order) {
    if (order >= states_.size() || states_[order]) return;

    auto state = std::make_unique<kivaccelerate::FFTState_Float>(order);
    if (work_.size() < state->WorkBytes()) work_.resize(state->WorkBytes());
    // Stored last, so that a failed allocation above leaves the slot empty and a later call tries
    // again.
    states_[order] = std::move(state);
}

kivaccelerate::FFTState_Float* FFTPool::GetFFT(unsigned order) {
    AddOrder(order);
    return order < states_.size() ? states_[order].get() : nullptr;
}

unsigned char* FFTPool::GetFFTBuffer() const {
    return work_.empty() ? nullptr : work_.data();
}

}  // namespace dsp
