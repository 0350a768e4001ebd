/*
 * Evaluates two families of fade gains and finds, for a whole-number shape, the partner whose
 * crossfade power strays least from 1. The families are structs of static templates, so the
 * exported functions run them in float and the partner search runs the same formulas in double.
 * The search tabulates squared gains, compares every pair of shapes by worst error and keeps the
 * winners in one static array per family.
 */
#include <zerizizerid/utils/fade_curves.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace dsp {
namespace {

struct LogFade {
    template <typename Real>
    static Real Modifier(Real shape) {
        return shape / 10;
    }

    template <typename Real>
    static Real Gain(Real position, Real modifier) {
        constexpr Real kE = std::numbers::e_v<Real>;
        const Real decayAtEnd = std::pow(kE, -modifier);
        // A modifier of 0, or one so small that the power rounds to 1, would make the division
        // below 0 / 0.
        if (decayAtEnd == 1) return position;
        return 1 - (std::pow(kE, -modifier * position) - decayAtEnd) / (1 - decayAtEnd);
    }
};

struct CosineFade {
    template <typename Real>
    static Real Modifier(Real shape) {
        // Shape 100 gives 0.1, 0 gives 1 and -100 gives 10; an exponent below 1 lifts positions
        // between 0 and 1, so the gain rises earlier.
        return std::pow(Real{10}, shape / -100);
    }

    template <typename Real>
    static Real Gain(Real position, Real exponent) {
        return (std::cos(std::pow(position, exponent) * std::numbers::pi_v<Real>) - 1) * Real{-0.5};
    }
};

constexpr int kMinShape = -100;
constexpr int kMaxShape = 100;
constexpr int kNumShapes = kMaxShape - kMinShape + 1;

/// A crossfade's power is judged at the ends of this many equal steps.
constexpr int kSteps = 100;

using PowerCurve = std::array<double, kSteps + 1>;

template <typename Family>
std::vector<PowerCurve> TabulatePowerCurves() {
    std::vector<PowerCurve> curves(kNumShapes);
    for (int shape = kMinShape; shape <= kMaxShape; ++shape) {
        const double modifier = Family::Modifier(static_cast<double>(shape));
        for (int step = 0; step <= kSteps; ++step) {
            const double gain = Family::Gain(static_cast<double>(step) / kSteps, modifier);
            curves[shape - kMinShape][step] = gain * gain;
        }
    }
    return curves;
}

// The fade-out is read backwards: step 25 adds fadeIn[25] and fadeOut[75].
double WorstPowerError(const PowerCurve& fadeIn, const PowerCurve& fadeOut) {
    double worst = 0;
    for (int step = 0; step <= kSteps; ++step)
        worst = std::max(worst, std::abs(fadeIn[step] + fadeOut[kSteps - step] - 1));
    return worst;
}

std::array<int, kNumShapes> FindOppositeShapes(const std::vector<PowerCurve>& curves) {
    std::array<int, kNumShapes> opposites{};
    std::array<double, kNumShapes> errors{};
    for (int index = 0; index < kNumShapes; ++index) {
        std::ranges::transform(curves, errors.begin(), [&](const PowerCurve& fadeOut) {
            return WorstPowerError(curves[index], fadeOut);
        });
        // Of equal errors the first wins, hence the lowest shape; index 0 stands for -100.
        opposites[index] = kMinShape + static_cast<int>(std::ranges::min_element(errors) - errors.begin());
    }
    return opposites;
}

template <typename Family>
int OppositeShape(int shape) {
    // Built on the first call, even for a shape out of range; concurrent first callers wait until
    // it is complete.
    static const std::array<int, kNumShapes> opposites = FindOppositeShapes(TabulatePowerCurves<Family>());
    return shape >= kMinShape && shape <= kMaxShape ? opposites[shape - kMinShape] : 0;
}

}  // namespace

// The header's extern declaration gives this external linkage, which a namespace-scope const
// otherwise lacks.
const float kDefaultFadeShapeValue = 19.0f;

float GetLogVerticalModifier(float shape) {
    return LogFade::Modifier(shape);
}

float CalculateLogFadeValue(float position, float modifier) {
    return LogFade::Gain(position, modifier);
}

float GetCosineVerticalModifier(float shape) {
    return CosineFade::Modifier(shape);
}

float CalculateCosineFadeValue(float position, float exponent) {
    return CosineFade::Gain(position, exponent);
}

int GetOppositeFadeShapeValForConstantPowerCrossfade_Log(int shape) {
    return OppositeShape<LogFade>(shape);
}

int GetOppositeFadeShapeValForConstantPowerCrossfade_Cosine(int shape) {
    return OppositeShape<CosineFade>(shape);
}

}  // namespace dsp
