/*
 * Fits the predictor in three ways: from an autocorrelation, from the samples through a lattice,
 * and from the samples by a direct least-squares solve. The first two grow the filter one order at
 * a time, with StepUp() revising the earlier coefficients from each new reflection coefficient.
 * They work in double precision and round to float only when the result is written. The member
 * vectors are scratch space for LevinsonRecursion() alone.
 */
#include <zerizizerid/dynamics/lpc_coeffs.h>

#include <zerizizerid/dynamics/detail/householder.h>

#include <algorithm>
#include <cmath>

namespace dsp {
namespace {

/// Bounds a reflection coefficient at the inverse of this when the error energy reaches 0.
constexpr double kRegularisation = 0.0001;

void WriteTrivialFilter(float* a, unsigned order) {
    a[0] = 1;
    std::fill_n(a + 1, order, 0.0f);
}

void WriteAsFloats(const std::vector<double>& coeffs, float* a) {
    std::ranges::transform(coeffs, a, [](double value) { return static_cast<float>(value); });
}

/// Gives `next` the coefficients 1 to `order` of the filter one order above `current`.
void StepUp(const std::vector<double>& current, std::size_t order, double reflection,
            std::vector<double>& next) {
    // Reads `current` from both ends, so `next` must be a different vector; the callers swap two.
    for (std::size_t j = 1; j <= order; ++j) next[j] = current[j] - reflection * current[order + 1 - j];
}

/// The forward and backward prediction errors of a block, as they pass through the stages of a lattice.
class BurgLattice {
public:
    BurgLattice(const float* x, std::size_t count) : forward_(x, x + count), backward_(forward_) {}

    /// Adds the stage that minimises both errors, and returns its reflection coefficient.
    double AddStage() {
        ++stages_;
        const double reflection = BestReflection();
        // Runs downwards so that backward_[n - 1] still holds the previous stage's error, and
        // updates the backward error first because it needs the old forward one.
        for (std::size_t n = forward_.size(); n-- > stages_;) {
            backward_[n] = backward_[n - 1] - reflection * forward_[n];
            forward_[n] -= reflection * backward_[n - 1];
        }
        return reflection;
    }

private:
    double BestReflection() const {
        double cross = 0;
        double energy = 0;
        for (std::size_t n = stages_; n < forward_.size(); ++n) {
            cross += forward_[n] * backward_[n - 1];
            energy += forward_[n] * forward_[n] + backward_[n - 1] * backward_[n - 1];
        }
        // As 2fb never exceeds f * f + b * b, the quotient stays within -1 to 1, apart from
        // rounding. The samples 1, 0.5, 0.25 give 2 x 0.625 / 1.5625 = 0.8.
        return energy == 0 ? 1 : 2 * cross / energy;
    }

    std::vector<double> forward_;
    std::vector<double> backward_;
    std::size_t stages_ = 0;
};

}  // namespace

LpcCoeffs::LpcCoeffs() = default;
LpcCoeffs::LpcCoeffs(const LpcCoeffs&) = default;
LpcCoeffs& LpcCoeffs::operator=(const LpcCoeffs&) = default;
LpcCoeffs::~LpcCoeffs() = default;

void LpcCoeffs::ReserveMemory(unsigned order) {
    coeffs_.reserve(std::size_t{order} + 1);
    prevCoeffs_.reserve(std::size_t{order} + 1);
}

void LpcCoeffs::LevinsonRecursion(unsigned order, const float* r, float* a) {
    // The size must be exact, since WriteAsFloats() copies the whole vector into `a`.
    coeffs_.resize(std::size_t{order} + 1);
    prevCoeffs_.resize(std::size_t{order} + 1);
    if (r[0] == 0) return WriteTrivialFilter(a, order);

    coeffs_[0] = prevCoeffs_[0] = 1;
    double errorEnergy = r[0];
    for (std::size_t i = 0; i < order; ++i) {
        coeffs_.swap(prevCoeffs_);
        double predicted = 0;
        for (std::size_t j = 1; j <= i; ++j) predicted += prevCoeffs_[j] * r[i + 1 - j];
        const double miss = r[i + 1] - predicted;
        // Takes the sign of the error energy, which turns negative once a reflection exceeds 1 in
        // size, so that the guard enlarges the divisor and never cancels it.
        const double guard = errorEnergy >= 0 ? kRegularisation : -kRegularisation;
        const double reflection = miss / (errorEnergy + guard * std::abs(miss));
        StepUp(prevCoeffs_, i, reflection, coeffs_);
        coeffs_[i + 1] = reflection;
        errorEnergy *= 1 - reflection * reflection;
    }
    WriteAsFloats(coeffs_, a);
}

void LpcCoeffs::RunLevinsonRecursion(unsigned order, const float* r, float* a) {
    LpcCoeffs().LevinsonRecursion(order, r, a);
}

void LpcCoeffs::BurgRecursion(const float* x, unsigned numSamples, float* a, unsigned order) {
    BurgLattice lattice(x, numSamples);
    std::vector<double> filter(std::size_t{order} + 1);
    filter[0] = 1;
    std::vector<double> previous = filter;
    for (std::size_t stage = 0; stage < order; ++stage) {
        filter.swap(previous);
        const double reflection = lattice.AddStage();
        StepUp(previous, stage, reflection, filter);
        // StepUp() works for either sign convention; only the new last coefficient has to be
        // negated to give a[k] = -c[k].
        filter[stage + 1] = -reflection;
    }
    WriteAsFloats(filter, a);
}

void LpcCoeffs::RunBurgRecursion(const float* x, unsigned numSamples, float* a, unsigned order) {
    LpcCoeffs().BurgRecursion(x, numSamples, a, order);
}

void LpcCoeffs::Covariance(const float* x, unsigned numSamples, float* a, unsigned order) {
    WriteTrivialFilter(a, order);
    // Halving the sample count avoids overflow in 2 * order. Past this test there are at least as
    // many rows as unknowns.
    if (order == 0 || numSamples / 2 < order) return;

    const std::size_t rows = numSamples - order;
    std::vector<double> pastSamples(rows * order);
    // Stored column by column, the oldest sample first. For order 2 and 5 samples the columns are
    // x[0..2] and x[1..3], and the targets x[2..4].
    for (std::size_t column = 0; column < order; ++column)
        std::copy_n(x + column, rows, pastSamples.data() + column * rows);
    std::vector<double> targets(x + order, x + numSamples);
    std::vector<double> weights(order);
    std::vector<double> diagonal(rows);
    std::vector<int> pivots(order);
    HouseholderLeastSquares(pastSamples.data(), targets.data(), weights.data(), diagonal.data(),
                            pivots.data(), static_cast<int>(rows), static_cast<int>(order),
                            kFactoriseAndSolve);
    // Subtracts from the zeros written at the start; weights[0] belongs to the longest lag.
    for (std::size_t j = 0; j < order; ++j) a[j + 1] -= static_cast<float>(weights[j]);
}

}  // namespace dsp
