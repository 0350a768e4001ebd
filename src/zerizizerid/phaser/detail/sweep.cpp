/*
 * Turns a span of LFO phases into frequencies in place: ShapeLfo replaces the phases by values
 * from -1 to 1, and SweepFrequency then replaces those by Hz. Each call changes what the span
 * means, so the order is fixed. A selector that neither knows fills the span with zeros.
 */
#include <zerizizerid/phaser/detail/sweep.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/transcendental.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::complexphaser::detail {
namespace {

namespace vec = kivaccelerate::utility;

constexpr unsigned kSine = 0;
constexpr unsigned kTriangle = 1;
constexpr unsigned kLinear = 0;
constexpr unsigned kGeometric = 1;
constexpr double kLowestHz = 20;

/// The phases are floats, and wrap at twice this.
constexpr double kHalfTurn = std::numbers::pi_v<float>;

}  // namespace

double Triangle(double cycles) {
    return 4 * std::abs(std::abs(cycles - 0.25 - std::floor(cycles)) - 0.5) - 1;
}

void ShapeLfo(unsigned shape, double offsetHalfTurns, std::span<double> values) {
    if (shape == kSine) {
        vec::AddConstant(values.size(), values.data(), values.data(), offsetHalfTurns * kHalfTurn);
        vec::Sin(values.size(), values.data(), values.data());
    } else if (shape == kTriangle) {
        // Offset and phase are both brought to cycles: an offset of 0.5 adds a quarter cycle, so
        // phase 0 gives 1.
        for (double& value : values) value = Triangle(offsetHalfTurns * 0.5 + value * (0.5 / kHalfTurn));
    } else {
        std::ranges::fill(values, 0.0);
    }
}

void SweepFrequency(unsigned step, double topHz, double depthPercent, std::span<double> values) {
    const double bottomHz = topHz + depthPercent * 0.01 * (kLowestHz - topHz);
    if (step == kLinear) {
        for (double& value : values) value = (topHz + bottomHz + (topHz - bottomHz) * value) * 0.5;
    } else if (step == kGeometric && topHz > 0 && bottomHz > 0) {
        // At 1 this gives `topHz`, at -1 `bottomHz`, and at 0 their geometric mean: 2000 and 20 Hz
        // give 200, where the linear step gives 1010.
        vec::MulConstant_InPlace(values.size(), values.data(), 0.5 * std::log(topHz / bottomHz));
        vec::Exp(values.size(), values.data(), values.data());
        vec::MulConstant_InPlace(values.size(), values.data(), std::sqrt(topHz * bottomHz));
    } else {
        std::ranges::fill(values, 0.0);
    }
}

}  // namespace dsp::complexphaser::detail
