/*
 * Replaces a clipped run with a cubic from the sample before it to the sample after it. The
 * roughness of the surroundings and the length of the run decide where the end slopes come from:
 * the adjoining samples, a guessed peak or the low-passed signal. Rough material then gets
 * high-passed sound from before the run added on top, taken from the copy that KeepUnrepaired()
 * made. That copy must therefore be made first, and Fits() must hold, because Interpolate() reads
 * around the run without checking.
 */
#include <zerizizerid/declip/detail/polynomial_interpolator.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/declip/detail/sinc_designer.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace dsp::noclip {
namespace {

// Lengths of runs, in samples. The curve over a run spans one step more than its length.
constexpr int kShortestModelled = 3;
constexpr int kShortestTextured = 7;
constexpr int kShortestLowPassed = 16;
constexpr int kLongestRun = 593;

constexpr int kRoughnessReach = 7;
constexpr int kLowPassReach = 23;
constexpr int kTextureLead = 21;
constexpr int kTextureFadeSteps = 24;

constexpr double kSlopeBoostBesideClipping = 1.22;
constexpr double kRoughnessForTexture = 0.05;
constexpr double kTextureGain = 1.1;

/// The parabola through three values at 0, 1 and 2.
class Parabola {
public:
    // Values 1, 4 and 9 give linear 2 and quadratic 1, so the slope is 2 at the first point and 6
    // at the last, and the next value is 16.
    Parabola(double a, double b, double c)
        : constant_(a), linear_((4 * b - 3 * a - c) / 2), quadratic_((a - 2 * b + c) / 2) {}
    explicit Parabola(const float* samples) : Parabola(samples[0], samples[1], samples[2]) {}

    double FirstSlope() const { return linear_; }
    double LastSlope() const { return 4 * quadratic_ + linear_; }
    double NextValue() const { return 9 * quadratic_ + 3 * linear_ + constant_; }

private:
    double constant_, linear_, quadratic_;
};

/// The steeper of two estimates on each side, unless a neighbouring run spoils the outer one.
EndSlopes SlopesFromNeighbours(const float* run, int length, Rails rails) {
    // Parabola slopes are per sample, while the curve's parameter covers length + 1 steps. For a
    // run of 4, a slope of 0.1 per sample becomes 0.5.
    const double steps = length + 1;
    const float* const after = run + length;
    const double beforeGood = steps * Parabola(run - 3).LastSlope();
    const double beforeClipped = steps * Parabola(run - 2).LastSlope();
    const double afterClipped = steps * Parabola(after - 1).FirstSlope();
    const double afterGood = steps * Parabola(after).FirstSlope();

    // The sign of the sample before the run tells a peak from a trough. A peak takes the larger
    // slope going in and the smaller, more negative one coming out; a trough takes the reverse.
    EndSlopes slopes =
        run[-1] > 0 ? EndSlopes{std::max(beforeClipped, beforeGood), std::min(afterClipped, afterGood)}
                    : EndSlopes{std::min(beforeClipped, beforeGood), std::max(afterClipped, afterGood)};
    if (std::max(after[1], after[2]) >= rails.high || std::min(after[1], after[2]) <= rails.low)
        slopes.end = kSlopeBoostBesideClipping * afterClipped;
    if (std::max(run[-3], run[-2]) == rails.high || std::min(run[-3], run[-2]) == rails.low)
        slopes.start = kSlopeBoostBesideClipping * beforeClipped;
    return slopes;
}

/// The slopes of a parabola through a peak that is guessed from the length of the run.
EndSlopes SlopesFromPeak(const float* run, int length) {
    const double steps = length + 1;
    // A run of 9 has 10 steps, which puts the peak at about 1.28 times the clipped level.
    const double peak = run[0] * std::pow(10.0, steps / (std::pow(steps, 1.3) / 45 + 8) / 11);
    const Parabola arch(run[-1], peak, run[length]);
    // The arch spans two units and the curve only one, hence the factor of 2.
    return {2 * arch.FirstSlope(), 2 * arch.LastSlope()};
}

/// The RMS error of predicting each of the last four of seven samples from the three before it.
double PredictionError(const float* samples) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const double error = Parabola(samples + i).NextValue() - samples[i + 3];
        sum += error * error;
    }
    return std::sqrt(sum / 4);
}

double Roughness(const float* run, int length, Rails rails) {
    // Rails without a range between them would make the division meaningless. The result of 0
    // counts as smooth, so no texture is added.
    if (rails.high <= rails.low) return 0;
    return (PredictionError(run - kRoughnessReach) + PredictionError(run + length)) /
           (double{rails.high} - rails.low);
}

// The longer the run, the less roughness is tolerated. Smooth surroundings serve up to 199
// samples; a roughness of 0.1 lowers that to 95.
bool NeighboursAreReliable(int length, double roughness) {
    return length < kShortestModelled || (length + 1) / 200.0 + 2.9 * std::pow(roughness, 0.75) <= 1;
}

// A one-pole filter that passes a constant at a gain of 0.001 and the highest frequency at 1. It
// starts from a zero state, so its first outputs are still settling.
void HighPass(std::span<float> samples) {
    double state = 0;
    for (float& sample : samples) {
        const double next = sample - 0.06757460136911 * state;
        sample = static_cast<float>(0.46674648661613 * next - 0.46567891201476 * state);
        state = next;
    }
}

// Rises from 0 to 1 over the first half of `fadeSteps`, holds, and falls back to 0 at the last
// step. The small exponent makes the fades steep: with 24 fade steps, step 6 already gives 0.87.
double TextureEnvelope(int stepsDone, int stepsLeft, int fadeSteps) {
    constexpr double kPi = 3.1415926535;
    const double fade = fadeSteps;
    const double phase = stepsDone < fadeSteps / 2   ? stepsDone / fade
                         : stepsLeft > fadeSteps / 2 ? 0.5
                                                     : (fade - stepsLeft) / fade;
    return std::pow((std::cos(2 * kPi * phase + kPi) + 1) / 2, 0.2);
}

}  // namespace

void PolynomialInterpolator::KeepUnrepaired(const float* window) {
    std::copy_n(window, unrepaired_.size(), unrepaired_.begin());
}

// Assumes the worst case, whatever the roughness turns out to be. A run of 20 needs 41 samples
// before it for texture, but 43 for its 41-tap low-pass, so `first` must be at least 43, and 44
// samples must follow `last`.
bool PolynomialInterpolator::Fits(int first, int last) const {
    const int length = last - first + 1;
    int before = length >= kShortestTextured ? length + kTextureLead : kRoughnessReach;
    int after = kRoughnessReach;
    if (length >= kShortestLowPassed) {
        const int taps = TapsFor(length);
        before = std::max(before, kLowPassReach + taps / 2);
        after = kLowPassReach + taps - taps / 2;
    }
    return length <= kLongestRun && first >= before && std::cmp_less(last + after, unrepaired_.size());
}

void PolynomialInterpolator::Interpolate(float* window, int first, int last, Rails rails) {
    float* const run = window + first;
    const int length = last - first + 1;
    // Roughness and slopes must be taken before the loop below overwrites the run.
    const double roughness = Roughness(run, length, rails);
    const EndSlopes slopes = NeighboursAreReliable(length, roughness)
                                 ? SlopesFromNeighbours(run, length, rails)
                             : length < kShortestLowPassed ? SlopesFromPeak(run, length)
                                                           : FindFIRLowPassedSlopes(run, length);

    const HermiteCurve curve(run[-1], run[length], slopes);
    for (int step = 0; step <= length + 1; ++step)
        run[step - 1] = static_cast<float>(curve.At(step / (length + 1.0)));

    if (length >= kShortestTextured && roughness > kRoughnessForTexture) AddTexture(window, first, last);
}

// The limit keeps taps + 1 within lowPass_; it takes effect from a length of 160.
int PolynomialInterpolator::TapsFor(int length) {
    return std::min(2 * length + 1, kMostTaps);
}

EndSlopes PolynomialInterpolator::FindFIRLowPassedSlopes(const float* run, int length) {
    const int taps = TapsFor(length);
    const int half = taps / 2;
    // This cutoff has a period as long as the run: 20 samples give 0.1 of half the sample rate.
    DesignWindowedSinc(std::span{lowPass_}.first(taps + 1), SincWindow::kBlackman, 2.0 / length);

    const auto lowPassed = [&](int i) {
        // Leaves out the outermost taps; tap `half`, the centre, falls on run[i].
        return kivaccelerate::utility::DotProduct(taps - 1, run + i + 1 - half, &lowPass_[1]);
    };
    const auto parabolaFrom = [&](int i) {
        return Parabola(lowPassed(i), lowPassed(i + 1), lowPassed(i + 2));
    };
    const double steps = length + 1;
    return {steps * parabolaFrom(-4).LastSlope(), steps * parabolaFrom(length + 4).FirstSlope()};
}

void PolynomialInterpolator::AddTexture(float* window, int first, int last) {
    const int length = last - first + 1;
    // With a run from 100 to 119 this filters samples 59 to 89, and the loop reads 69 to 90. The
    // ten unread ones let the filter settle, and sample 90 meets an envelope of 0. The filter
    // works in place, so the stretch stays filtered until the next KeepUnrepaired().
    HighPass(std::span(unrepaired_).subspan(first - length - kTextureLead, length + 11));

    const int lag = length + 9;
    // Texture grows with length: none at 7 samples, half at 15, full from 23.
    const double strength = std::min(1.0, (length - kShortestTextured) / 16.0);
    const int fadeSteps = std::min(length + 1, kTextureFadeSteps);
    const int start = first - 2;
    for (int i = start; i <= last; ++i) {
        const auto texture = static_cast<float>(unrepaired_[i - lag] * strength *
                                                TextureEnvelope(i - start, last - i, fadeSteps));
        window[i] = static_cast<float>(window[i] + kTextureGain * texture);
    }
}

}  // namespace dsp::noclip
