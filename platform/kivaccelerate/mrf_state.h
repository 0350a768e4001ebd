#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/detail/input_history.h>
#include <kivcore/export.h>

#include <cstddef>
#include <span>

namespace kivaccelerate {

/// A multirate (polyphase) FIR filter on one stream. It gives what one gets by following each input sample
/// with up - 1 zeros, filtering with the taps, and keeping every down-th result from the first one on.
///
/// The history carries across calls, and any split into blocks gives the same bits.
/// Only construction and copying allocate. One thread at a time.
class ZERIZIZERID_API MRFState_Float {
public:
    /// Copies the taps and starts from silence. Both factors are at least 1. For unit gain the taps sum to
    /// `up`; without taps the output is silence.
    MRFState_Float(std::size_t up, std::size_t down, std::span<const float> taps);
    MRFState_Float() : MRFState_Float(1, 1, {}) {}

    std::size_t TapCount() const { return tapCount_; }

    /// Replaces the taps by TapCount() others and keeps the history.
    void SetTaps(std::span<const float> taps);

    /// Forgets the history and keeps the taps.
    void Clear();

    /// Reads iterations * down samples and writes iterations * up. `out` may be `in`, if that array has
    /// room for both.
    void Process(std::size_t iterations, const float* in, float* out);

private:
    std::span<const float> PhaseTaps(std::size_t phase) const;
    /// Computes output `slot` (0 to up - 1) of each iteration: those all use one phase of the taps.
    void FilterSlot(std::size_t slot, std::size_t iterations, const float* window, float* out);

    std::size_t up_;
    std::size_t down_;
    std::size_t tapCount_;
    std::size_t phaseLength_;
    std::size_t maxIterations_;
    AlignedVector<float> phaseTaps_;  ///< One row a phase, reversed and ending at the row's end.
    AlignedVector<float> phaseOutput_;
    detail::InputHistory history_;
};

}  // namespace kivaccelerate
