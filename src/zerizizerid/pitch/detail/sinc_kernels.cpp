/*
 * Tabulates windowed-sinc rows for evenly spaced fractional positions, and reads a signal between
 * samples by blending the results of two neighbouring rows. Builder and reader share one layout:
 * rows of `taps` floats back to back, with tap (`taps` - 1) / 2 over the base sample.
 */
#include <zerizizerid/pitch/detail/sinc_kernels.h>

#include <kivaccelerate/statistics.h>
#include <zerizizerid/utils/detail/sinc.h>

#include <cmath>
#include <numbers>

namespace dsp::pitch {

void BuildKernelTable(int phases, int taps, float* table) {
    using std::numbers::pi;
    const int centre = (taps - 1) / 2;
    const double edgeAngle = (taps - 1) * (pi / 2);
    for (int phase = 0; phase < phases; ++phase) {
        const double fraction = static_cast<double>(phase) / phases;
        for (int tap = 0; tap < taps; ++tap) {
            // With 16 taps the centre is 7 and one tap spans 15π/14 radians, slightly over π, so a
            // constant comes out near 14/15 of its level.
            const double angle = (tap - centre - fraction) / centre * edgeAngle;
            const double sinc = detail::Sinc(angle);
            const double window = 0.5001 - 0.4999 * std::cos(pi * (2 * centre + fraction - tap) / centre);
            *table++ = static_cast<float>(window * sinc);
        }
    }
}

float InterpolateWithKernels(float fraction, const float* at, const float* table, int taps) {
    const float* first = at - (taps - 1) / 2;
    const auto apply = [&](int row) {
        // Past the last row, the table starts again one sample later.
        const int wraps = row >= kKernelPhases ? 1 : 0;
        return kivaccelerate::utility::DotProduct(taps, table + (row - wraps * kKernelPhases) * taps,
                                                  first + wraps);
    };
    // A fraction of 0.99995 gives phase 3999.8: 0.2 of row 3999 plus 0.8 of row 0, read one sample
    // later.
    const float phase = fraction * kKernelPhases;
    const int row = static_cast<int>(phase);
    const float blend = phase - static_cast<float>(row);
    return (1 - blend) * apply(row) + blend * apply(row + 1);
}

}  // namespace dsp::pitch
