/*
 * Streams one channel through a FIR state that stays empty until taps are loaded.
 * SetCoefficients() creates or updates that state, and the block calls return at once while there
 * is none. Process() admits the input first, then shares ProcessAdmitted() with callers whose
 * signal is admitted already.
 */
#include <zerizizerid/filters/block_fir_filter.h>

#include <span>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

namespace dsp {

BlockFIRFilter::BlockFIRFilter(int /*blockSize*/) {}

BlockFIRFilter::BlockFIRFilter(const float* taps, unsigned numTaps, int blockSize)
    : BlockFIRFilter(blockSize) {
    SetCoefficients(taps, numTaps, false);
}

void BlockFIRFilter::SetCoefficients(const float* taps, unsigned numTaps, bool keepState) {
    if (taps == nullptr || numTaps == 0) return;
    const std::span newTaps{taps, numTaps};
    // Another count builds a new state, so the history goes even with `keepState`: 64 taps after
    // 32 start afresh.
    if (state_ && state_->TapCount() == numTaps) {
        state_->SetTaps(newTaps);
        if (!keepState) state_->Clear();
    } else {
        state_ = kivaccelerate::FIRState_Float(newTaps);
    }
}

void BlockFIRFilter::Allocate(unsigned /*maxBlock*/) {}

void BlockFIRFilter::Reset() {
    if (state_) state_->Clear();
}

void BlockFIRFilter::Process(unsigned n, const float* in, float* out) {
    if (state_) detail::ProcessAdmitted(*this, n, detail::AdmitIntoOutput({in, n}, out), out);
}

void detail::ProcessAdmitted(BlockFIRFilter& filter, unsigned n, const float* in, float* out) {
    if (!filter.state_) return;
    const kivaccelerate::DenormalGuard guard;
    filter.state_->Process(n, in, out);
}

}  // namespace dsp
