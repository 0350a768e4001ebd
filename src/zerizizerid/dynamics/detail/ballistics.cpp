/*
 * Turns a run of levels into knee gains, taking the power as exp(exponent * ln(level / threshold))
 * and skipping that work when no level passes the threshold.
 */
#include <zerizizerid/dynamics/detail/ballistics.h>

#include <kivaccelerate/utility.h>

namespace dsp::dynamics::detail {

void Knee::GainsFor(std::span<const float> levels, Side side, float* gains) const {
    namespace kernels = kivaccelerate::utility;
    const std::size_t count = levels.size();
    const bool inactive = side == kAbove ? kernels::Max(count, levels.data()) <= threshold
                                         : kernels::Min(count, levels.data()) >= threshold;
    if (exponent == 0 || inactive) {
        std::fill_n(gains, count, 1.0f);
        return;
    }
    std::ranges::transform(levels, gains, [knee = threshold](float level) { return level / knee; });
    // A ratio of 1 has the logarithm 0, so levels on the inactive side end up with gain 1. Above
    // the knee with exponent -0.5, four times the threshold gives 0.5.
    if (side == kAbove)
        kernels::Threshold_LT_InPlace(count, gains, 1.0f);
    else
        kernels::Threshold_GT_InPlace(count, gains, 1.0f);
    kernels::Ln(count, gains, gains);
    kernels::MulConstant_InPlace(count, gains, exponent);
    kernels::Exp(count, gains, gains);
}

}  // namespace dsp::dynamics::detail
