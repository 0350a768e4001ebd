/*
 * Solves for the missing samples that make the model's total squared prediction error smallest,
 * which is a set of linear equations with the autocorrelation of the error filter as its symmetric
 * Toeplitz matrix. InterpolateGap() moves the share of the known neighbours to the right-hand
 * side, and SolveToeplitz() then takes in one equation at a time.
 */
#include <zerizizerid/declick/detail/gap_interpolation.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>

namespace dsp::declick {
namespace {

using Column = std::array<double, kMaxGapLength>;

/// Levinson's recursion for a symmetric Toeplitz system. `solution` starts as zeros, and keeps them from
/// where the matrix proves singular.
void SolveToeplitz(const Column& lags, const Column& target, std::span<float> solution) {
    double error = lags[0];
    if (error == 0) return;
    solution[0] = static_cast<float>(target[0] / error);

    Column predictor{};
    for (std::size_t n = 1; n < solution.size(); ++n) {
        double unpredicted = lags[n];
        for (std::size_t j = 1; j < n; ++j) unpredicted += predictor[j] * lags[n - j];
        const double reflection = -unpredicted / error;
        error *= 1 - reflection * reflection;
        if (error <= 0) return;

        // Each coefficient is updated from its mirror image, so the old values must survive until
        // the loop is done.
        const Column previous = predictor;
        for (std::size_t j = 1; j < n; ++j) predictor[j] += reflection * previous[n - j];
        predictor[n] = reflection;

        double reached = 0;
        for (std::size_t j = 0; j < n; ++j) reached += solution[j] * lags[n - j];
        const double correction = (target[n] - reached) / error;
        for (std::size_t j = 0; j < n; ++j) solution[j] += static_cast<float>(correction * predictor[n - j]);
        solution[n] = static_cast<float>(correction);
    }
}

}  // namespace

void InterpolateGap(std::span<float> block, Run gap, std::span<const double> filterAutocorrelation) {
    assert(gap.Length() >= 1 && gap.Length() <= kMaxGapLength);
    const int order = static_cast<int>(filterAutocorrelation.size()) - 1;
    const std::span unknowns = block.subspan(gap.start, gap.Length());
    // With the gap at zero, the sums below hold only known samples. For an autocorrelation of {2,
    // -1} and neighbours 4 and 6 around a gap of one, the target is 10 and the sample becomes 10 /
    // 2 = 5.
    std::ranges::fill(unknowns, 0.0f);

    Column target{};
    for (int index = gap.start; index < gap.end; ++index) {
        const int last = std::min(index + order, static_cast<int>(block.size()) - 1);
        for (int n = std::max(index - order, 0); n <= last; ++n)
            target[index - gap.start] -= filterAutocorrelation[std::abs(n - index)] * block[n];
    }

    Column lags{};
    std::copy_n(filterAutocorrelation.begin(), std::min(order + 1, kMaxGapLength), lags.begin());
    SolveToeplitz(lags, target, unknowns);
}

}  // namespace dsp::declick
