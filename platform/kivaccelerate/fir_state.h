#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/detail/input_history.h>
#include <kivcore/export.h>

#include <cstddef>
#include <span>

namespace kivaccelerate {

/// A direct-form FIR filter on one stream: y[n] = the sum of taps[k] * x[n - k].
///
/// The history carries across calls, and any split into blocks or single samples gives the same bits.
/// Only construction and copying allocate. One thread at a time.
class ZERIZIZERID_API FIRState_Float {
public:
    /// Copies the taps and starts from silence. Without taps the output is silence.
    explicit FIRState_Float(std::span<const float> taps);
    FIRState_Float() : FIRState_Float(std::span<const float>{}) {}

    std::size_t TapCount() const { return reversedTaps_.size(); }

    /// Replaces the taps by TapCount() others and keeps the history.
    void SetTaps(std::span<const float> taps);

    /// Forgets the history and keeps the taps.
    void Clear();

    /// Filters any number of samples. `out` may be `in`.
    void Process(std::size_t count, const float* in, float* out);
    float Process(float sample);

private:
    AlignedVector<float> reversedTaps_;
    detail::InputHistory history_;
};

}  // namespace kivaccelerate
