#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/declick/detail/hann_transform.h>
#include <zerizizerid/declick/detail/marks.h>

#include <span>
#include <vector>

namespace dsp::declick {

/// Repairs damage too long to interpolate. A frame slides over it sample by sample, and each bin is held
/// below a line drawn from the clean frame before to the clean frame after. Only construction allocates.
class LongRegionRepairer {
public:
    static constexpr int kMinFrameSize = 16;
    static constexpr int kMaxFrameSize = 2048;
    static constexpr int kMaxRegionLength = 999;

    LongRegionRepairer();

    /// Reads a frame and changes under half a frame on each side of `region`; the block must hold them.
    /// Returns false, and does nothing, unless `frameSize` is a power of two within the limits.
    bool RepairLongRegion(std::span<float> block, Run region, int frameSize);

private:
    void DrawEnvelope(HannTransform& transform, int distance);
    float LimitedCentreSample(const HannTransform& transform, int firstLimitedBin);

    std::vector<HannTransform> transforms_;
    kivaccelerate::AlignedVector<double> source_;  ///< The region and a frame on each side; full scale is 1.
    kivaccelerate::AlignedVector<double> envelope_;
    kivaccelerate::AlignedVector<double> envelopeStep_;
    kivaccelerate::AlignedVector<double> gains_;
    kivaccelerate::AlignedVector<double> alternatingSigns_;
    std::vector<float> repaired_;
};

}  // namespace dsp::declick
