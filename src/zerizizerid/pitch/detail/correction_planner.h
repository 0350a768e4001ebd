#pragma once

#include <zerizizerid/pitch/detail/correction_data.h>
#include <zerizizerid/pitch/detail/scale.h>

#include <array>

namespace dsp::pitch {

/// A triangular moving average of ratios. It lags by its half-width, and starts from a history of ones.
class CorrectionSmoother {
public:
    static constexpr int kMaxHalfWidth = 14;

    explicit CorrectionSmoother(int halfWidth = 0);

    double Push(double ratio);

private:
    int taps_;
    std::array<double, 2 * kMaxHalfWidth + 1> history_{};
    std::array<double, 2 * kMaxHalfWidth + 1> weights_{};
};

/// Turns wavelengths into ratios: fixes slips and dropouts in the profile, aims each block at the nearest
/// note, drops the ratios that stand out or reach too far, and smooths the rest.
struct CorrectionPlanner {
    /// Plans the first `count` blocks at once. Blocks that the profile lacks are unvoiced.
    void CalculateCorrections(std::size_t count, BlockTrack& track) const;

    /// One step over the sliding window, which leaves the raw ratio of block `newest` - 4.
    void SmoothWaveLength(std::size_t newest, BlockTrack& track) const;

    /// One step over the sliding window, which cleans the ratio of block `newest` - 4 and leaves the smoothed
    /// one `halfWidth` blocks before that.
    void SmoothCorrections(std::size_t newest, BlockTrack& track, CorrectionSmoother& smoother) const;

    Scale scale;
    int sampleRate = 0;
    int rangeCents = 0;
    int halfWidth = 0;  ///< 0 to CorrectionSmoother::kMaxHalfWidth.
};

}  // namespace dsp::pitch
