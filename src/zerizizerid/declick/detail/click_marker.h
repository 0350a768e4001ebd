#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/declick/detail/marks.h>

#include <span>
#include <vector>

namespace dsp::declick {

/// Marks the samples whose prediction error stands far above that of their neighbourhood. Only construction
/// allocates.
class ClickMarker {
public:
    ClickMarker(int maxBlockLength, int sampleRate);

    /// Writes one mark for each value of `residual`, which is absolute and on the 16-bit scale. A click
    /// exceeds `factor` times the local level. Returns the first sample of every run, in ascending order and
    /// valid until the next call.
    std::span<const int> MarkClicks(std::span<const float> residual, float factor, std::span<Mark> marks);

private:
    void AccumulateClippedEnergy(std::span<const float> residual, float peak);
    void MeasureLocalLevel(int length);
    void Classify(std::span<const float> residual, float factor, std::span<Mark> marks) const;
    void JoinRuns(std::span<Mark> marks, Run segment);

    int halfSpan_;
    kivaccelerate::AlignedVector<float> cumulativeEnergy_;
    kivaccelerate::AlignedVector<float> localLevel_;
    std::vector<int> runStarts_;
};

}  // namespace dsp::declick
