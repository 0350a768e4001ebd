#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/declick/detail/click_remover.h>

namespace dsp::declick {

/// Cuts one channel into overlapping windows for the engine, and plays them out repaired. Only construction
/// allocates.
class ClickStream {
public:
    static constexpr int kLatency = 4096;

    ClickStream();

    /// `in` and `out` must not overlap.
    void Process(CClickRemover& engine, const float* in, float* out, int numFrames);

private:
    void RepairWindow(CClickRemover& engine);

    kivaccelerate::AlignedVector<float> window_;
    kivaccelerate::AlignedVector<float> scaled_;
    kivaccelerate::AlignedVector<float> ready_;
    int filled_;
};

}  // namespace dsp::declick
