/*
 * Changes the sample rate by up/down while filtering, without computing the products with inserted
 * zeros. The taps are split into `up` phases, and each output slot of an iteration uses one phase
 * on a window of the input history. Process() cuts the work into blocks that fit the history and
 * hands each slot to FilterSlot().
 */
#include <kivaccelerate/convolution.h>
#include <kivaccelerate/mrf_state.h>
#include <kivaccelerate/statistics.h>

#include <algorithm>
#include <bit>
#include <cassert>

namespace kivaccelerate {
namespace {

// The samples read or written in one pass, few enough to stay in the first-level cache.
constexpr std::size_t kBlockSamples = 2048;

}  // namespace

MRFState_Float::MRFState_Float(std::size_t up, std::size_t down, std::span<const float> taps)
    : up_(up),
      down_(down),
      tapCount_(taps.size()),
      phaseLength_(std::max<std::size_t>((tapCount_ + up - 1) / up, 1)),
      maxIterations_(std::max<std::size_t>(std::bit_floor(kBlockSamples / std::max(up, down)), 1)),
      phaseTaps_(up * phaseLength_),
      phaseOutput_(maxIterations_),
      history_(phaseLength_ - 1, maxIterations_ * down) {
    assert(up >= 1 && down >= 1);
    SetTaps(taps);
}

void MRFState_Float::SetTaps(std::span<const float> taps) {
    assert(taps.size() == tapCount_);
    // With up = 2 and 5 taps the rows are [0 t4 t2 t0 without the leading 0] and [0 t3 t1], each 3
    // long; a shorter phase keeps its padding in front.
    for (std::size_t k = 0; k < tapCount_; ++k)
        phaseTaps_[(k % up_ + 1) * phaseLength_ - 1 - k / up_] = taps[k];
}

void MRFState_Float::Clear() {
    history_.Clear();
}

void MRFState_Float::Process(std::size_t iterations, const float* in, float* out) {
    // With up = 2, down = 1 and 100 iterations, the input moves to samples 100 .. 199 before
    // outputs fill the array from 0. If up <= down, the output never overtakes the input.
    if (in == out && up_ > down_) {
        // From the end of the array, the input stays ahead of the output that replaces it.
        float* parked = out + iterations * (up_ - down_);
        utility::Move(iterations * down_, in, parked);
        in = parked;
    }
    for (std::size_t done = 0; done < iterations; done += maxIterations_) {
        const std::size_t block = std::min(maxIterations_, iterations - done);
        const float* window = history_.Append(block * down_, in + done * down_);
        for (std::size_t slot = 0; slot < up_; ++slot) FilterSlot(slot, block, window, out + done * up_);
    }
}

std::span<const float> MRFState_Float::PhaseTaps(std::size_t phase) const {
    // The true length of a phase, without padding: for 5 taps and up = 2, phase 0 has 3 and phase
    // 1 has 2.
    const std::size_t length = (tapCount_ + up_ - 1 - phase) / up_;
    return {phaseTaps_.data() + (phase + 1) * phaseLength_ - length, length};
}

void MRFState_Float::FilterSlot(std::size_t slot, std::size_t iterations, const float* window, float* out) {
    // With up = 3 and down = 2, slot 2 lies at position 4 of the zero-filled stream: phase 1, one
    // input sample on. A shorter phase also skips the oldest samples, which have no taps.
    const std::span taps = PhaseTaps(slot * down_ % up_);
    const float* oldest = window + slot * down_ / up_ + (phaseLength_ - taps.size());
    // Successive windows are one sample apart here, so one sliding pass yields all results, which
    // are then spread `up_` apart.
    if (down_ == 1) {
        utility::SlidingDotProduct(iterations, oldest, taps.size(), taps.data(), phaseOutput_.data());
        for (std::size_t i = 0; i < iterations; ++i) out[i * up_ + slot] = phaseOutput_[i];
    } else {
        for (std::size_t i = 0; i < iterations; ++i)
            out[i * up_ + slot] = utility::DotProduct(taps.size(), taps.data(), oldest + i * down_);
    }
}

}  // namespace kivaccelerate
