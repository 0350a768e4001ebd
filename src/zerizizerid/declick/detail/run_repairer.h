#pragma once

#include <zerizizerid/declick/detail/half_band_predictor.h>
#include <zerizizerid/declick/detail/hann_transform.h>
#include <zerizizerid/declick/detail/long_region_repairer.h>
#include <zerizizerid/declick/detail/marks.h>

#include <cstdint>
#include <span>

namespace dsp::declick {

/// How much audio around a run takes part in its repair.
struct RepairSettings {
    std::int16_t repairFrameSize = 32;  ///< Of the long-region repair, unless adaptive.
    std::int16_t regionExtension =
        12;                         ///< Samples added to a run, a quarter of them before it; not negative.
    bool adaptiveFrameSize = true;  ///< Lets the frame grow with the region.
};

/// Rebuilds a run of damaged samples by the gentlest method that suits the shape of the damage. Only
/// construction allocates.
class RunRepairer {
public:
    RunRepairer();

    /// `filterAutocorrelation` comes from the model of the block. Returns false, and does nothing, for a run
    /// that is too long or has less than a frame of the block on either side.
    bool Repair(std::span<float> block, Run run, const RepairSettings& settings,
                std::span<const double> filterAutocorrelation);

private:
    /// The sample that accounts for most of a run's departure from a straight line.
    struct Culprit {
        int index;
        double dominance;  ///< The energy of that departure, over what is left once the sample is replaced.
    };

    Culprit FindCulprit(std::span<const float> block, Run run) const;
    void InterpolateUnlessHarsher(std::span<float> block, Run run,
                                  std::span<const double> filterAutocorrelation);
    double Harshness(std::span<const float> block, int centre);

    HalfBandPredictor halfBand_;
    HannTransform harshnessTransform_;
    LongRegionRepairer longRegions_;
};

}  // namespace dsp::declick
