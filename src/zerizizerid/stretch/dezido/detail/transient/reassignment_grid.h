#pragma once

#include <kivaccelerate/aligned_vector.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>

namespace dsp::utility {

/// The columns of one channel's spectrogram that can still receive energy: that of the current frame and
/// `halfSpan` on either side of it. They form a ring, so nothing moves when time advances.
class ReassignmentGrid {
public:
    /// An empty grid of at least two bins. Nothing else allocates.
    void Init(int numBins, int halfSpan);

    void Reset();

    /// The column `hops` after the current frame's, from -`halfSpan` to `halfSpan`.
    std::span<float> Column(int hops) {
        assert(-halfSpan_ <= hops && hops <= halfSpan_);
        const int index = oldest_ + halfSpan_ + hops;
        const int wrapped = index < NumColumns() ? index : index - NumColumns();
        return {cells_.data() + wrapped * numBins_, static_cast<std::size_t>(numBins_)};
    }

    /// Shares `energy` among the four cells around a point, by their nearness to it. `hops` lies strictly
    /// within `halfSpan` of 0, and `bin` from the first to the last bin.
    void Spread(float hops, float bin, float energy) {
        const int truncated = static_cast<int>(hops);
        const int earlier = truncated - (hops < static_cast<float>(truncated));
        const int lower = std::min(static_cast<int>(bin), numBins_ - 2);
        const float lowerEnergy = (static_cast<float>(lower + 1) - bin) * energy;
        const float upperEnergy = (bin - static_cast<float>(lower)) * energy;

        const auto add = [&](std::span<float> column, float weight) {
            column[lower] += weight * lowerEnergy;
            column[lower + 1] += weight * upperEnergy;
        };
        add(Column(earlier), static_cast<float>(earlier + 1) - hops);
        add(Column(earlier + 1), hops - static_cast<float>(earlier));
    }

    /// Writes the oldest column, which no later frame can reach, to `out` and moves on by one hop. Values
    /// below 1e-25 are written as 0.
    void EmitAndAdvance(float* out);

private:
    int NumColumns() const { return 2 * halfSpan_ + 1; }

    kivaccelerate::AlignedVector<float> cells_;
    int numBins_ = 0;
    int halfSpan_ = 0;
    int oldest_ = 0;
};

}  // namespace dsp::utility
