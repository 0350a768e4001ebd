#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/framework/data_tail.h>

#include <span>

namespace dsp::detail {

/// Turns the level map of a sliding window into SimplePDRLimiter's curve of gain reduction.
class ReductionShaper {
public:
    /// `finalFrames` is how far beyond a block the map can be relied on not to change.
    void SetMode(int sampleRate, int maxBlockSize, int finalFrames);

    /// Only stores before SetMode().
    void SetBehavior(float behavior);

    void Reset();

    /// `map` starts at the same frame as `curve`, and goes on for the whole look-ahead beyond it.
    void Process(std::span<const float> map, std::span<float> curve);

private:
    /// What the releases carry from one frame to the next.
    struct ReleaseState {
        float release = 0;
        float activity = 0;
        float power = 0;
    };

    std::size_t HalfKernel() const { return kernel_.size() / 2; }
    void BuildKernel();
    void ApplyShortEnvelope(std::span<const float> map, std::size_t frames, std::span<float> envelope);
    void ApplyLongReleases(std::span<const float> map, std::size_t frames);
    void ApplyPDRReleases2(std::span<const float> map, std::size_t frames, std::span<float> envelope);
    void FilterEnv(std::span<float> curve);

    float behavior_ = 0.5f;
    float sampleRate_ = 0;
    std::size_t spread_ = 0;  ///< How far a peak reaches to either side: half the kernel's non-zero part.
    kivaccelerate::AlignedVector<float> kernel_;

    ReleaseState state_;
    DataTail1D spreadPeaks_;
    kivaccelerate::AlignedVector<float> release_;
    DataTail1D envelope_;  ///< With half a kernel of past before the block, and as much future after it.
};

}  // namespace dsp::detail
