/*
 * Computes each tap as a window weight times the difference of two ideal low-passes, without
 * normalising the sum.
 */
#include <zerizizerid/declip/detail/sinc_designer.h>

#include <zerizizerid/utils/detail/windowed_sinc.h>

#include <cassert>
#include <cmath>
#include <numbers>

namespace dsp::noclip {
namespace {

using std::numbers::pi;

/// `place` is 0 at the centre, and -1 and 1 at the ends.
double Weight(SincWindow window, double place) {
    if (window == SincWindow::kBlackman) return detail::Blackman(place);
    const double mean = window == SincWindow::kHann ? 0.5 : 0.54;
    return mean + (1 - mean) * std::cos(pi * place);
}

}  // namespace

void DesignWindowedSinc(std::span<float> taps, SincWindow window, double cutoff, double lowerCutoff) {
    // Two taps would put the centre at 0 and divide by it below.
    assert(taps.size() >= 3);
    const int order = static_cast<int>(taps.size()) - 1;
    const int centre = order / 2;
    for (int tap = 0; tap <= order; ++tap) {
        const double place = static_cast<double>(tap - centre) / centre;
        // An edge of 0 yields 0, so the default lower cutoff subtracts nothing. With an odd number
        // of taps, the sinc's argument is pi * edge times the distance from the centre.
        const auto lowPass = [&](double edge) { return edge * detail::Sinc(place * order * pi * edge / 2); };
        taps[tap] = static_cast<float>(Weight(window, place) * (lowPass(cutoff) - lowPass(lowerCutoff)));
    }
}

}  // namespace dsp::noclip
