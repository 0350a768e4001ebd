/*
 * Filters a stream by sliding the reversed taps over a window of past and new samples, so that
 * each output is a plain dot product running forward in time. Every block goes through the history
 * first, which carries the last TapCount() - 1 inputs into the next.
 */
#include <kivaccelerate/convolution.h>
#include <kivaccelerate/fir_state.h>

#include <algorithm>
#include <cassert>

namespace kivaccelerate {
namespace {

// Small enough for a pass over the taps to stay in the first-level cache.
constexpr std::size_t kMaxBlock = 1024;

}  // namespace

// Without taps, size() - 1 would wrap round to a huge history length, hence the 0.
FIRState_Float::FIRState_Float(std::span<const float> taps)
    : reversedTaps_(taps.rbegin(), taps.rend()), history_(taps.empty() ? 0 : taps.size() - 1, kMaxBlock) {}

void FIRState_Float::SetTaps(std::span<const float> taps) {
    assert(taps.size() == TapCount());
    std::ranges::reverse_copy(taps, reversedTaps_.begin());
}

void FIRState_Float::Clear() {
    history_.Clear();
}

void FIRState_Float::Process(std::size_t count, const float* in, float* out) {
    for (std::size_t done = 0; done < count; done += kMaxBlock) {
        const std::size_t block = std::min(kMaxBlock, count - done);
        const float* window = history_.Append(block, in + done);
        utility::SlidingDotProduct(block, window, TapCount(), reversedTaps_.data(), out + done);
    }
}

float FIRState_Float::Process(float sample) {
    Process(1, &sample, &sample);
    return sample;
}

}  // namespace kivaccelerate
