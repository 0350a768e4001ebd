#pragma once

#include <zerizizerid/filters/desk_filter.h>
#include <zerizizerid/filters/filter_section_kinds.h>

namespace dsp {

/// A rough curve of the ear's sensitivity: 16 dB down above the lowest bass, 11 dB back up at 3400 Hz, and 30
/// dB further down at the top. The last two shrink and then drop out at low rates. Like any filter section,
/// it glides into its setting over the first 1323 samples.
class StatsWeightingFilter {
public:
    explicit StatsWeightingFilter(int sampleRate);

    /// Continues exactly as `other` would.
    StatsWeightingFilter(const StatsWeightingFilter& other);
    StatsWeightingFilter& operator=(const StatsWeightingFilter&) = default;

    /// `x` has been admitted, and the shelves may take it beyond 2^20 on its way.
    double Process(double x) {
        using detail::ProcessSampleAdmitted;
        return ProcessSampleAdmitted(
            presence_, ProcessSampleAdmitted(trebleShelf_, ProcessSampleAdmitted(bassShelf_, x)));
    }

private:
    fDeskFilter bassShelf_;
    fDeskFilter trebleShelf_;
    dPARA presence_;
};

}  // namespace dsp
