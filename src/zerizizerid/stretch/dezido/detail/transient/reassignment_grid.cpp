/*
 * Sizes, clears and advances the ring of columns that collects spread energy; each
 * EmitAndAdvance() reads out one column and frees its slot for reuse.
 */
#include <zerizizerid/stretch/dezido/detail/transient/reassignment_grid.h>

namespace dsp::utility {

void ReassignmentGrid::Init(int numBins, int halfSpan) {
    assert(numBins >= 2 && halfSpan >= 0);
    numBins_ = numBins;
    halfSpan_ = halfSpan;
    cells_.resize(static_cast<std::size_t>(NumColumns()) * static_cast<std::size_t>(numBins));
    Reset();
}

void ReassignmentGrid::Reset() {
    std::ranges::fill(cells_, 0.0f);
    oldest_ = 0;
}

void ReassignmentGrid::EmitAndAdvance(float* out) {
    constexpr float kSmallestEnergy = 1e-25f;
    const std::span column = Column(-halfSpan_);
    std::ranges::transform(column, out,
                           [](float energy) { return energy < kSmallestEnergy ? 0.0f : energy; });
    // Once oldest_ advances, this slot serves as column +halfSpan_, and energy left in it would
    // come out a second time.
    std::ranges::fill(column, 0.0f);
    if (++oldest_ == NumColumns()) oldest_ = 0;
}

}  // namespace dsp::utility
