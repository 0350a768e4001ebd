/*
 * Runs three linear prediction solvers and a least squares routine on inputs whose answers are
 * known. Small wrappers allocate order + 1 coefficients and return them, so that the tests can
 * compare whole vectors. The solvers differ in the sign and order of their results, which the
 * expected values spell out.
 */
#include <zerizizerid/dynamics/lpc_coeffs.h>

#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>
#include <zerizizerid/dynamics/autocorr.h>
#include <zerizizerid/dynamics/detail/householder.h>

#include <gtest/gtest.h>

#include <cmath>

namespace dsp::test {
namespace {

Samples Levinson(const Samples& r) {
    // The fill of 9 exposes a coefficient that the solver leaves unwritten. The order is one less
    // than the number of lags, so r must not be empty.
    Samples a(r.size(), 9);
    LpcCoeffs::RunLevinsonRecursion(static_cast<unsigned>(r.size() - 1), r.data(), a.data());
    return a;
}

Samples Burg(const Samples& x, unsigned order) {
    Samples a(order + 1, 9);
    LpcCoeffs::RunBurgRecursion(x.data(), static_cast<unsigned>(x.size()), a.data(), order);
    return a;
}

Samples Covariance(const Samples& x, unsigned order) {
    Samples a(order + 1, 9);
    LpcCoeffs().Covariance(x.data(), static_cast<unsigned>(x.size()), a.data(), order);
    return a;
}

// The process is x[n] = noise + 1.2 x[n-1] - 0.6 x[n-2]. Levinson returns these weights, Burg
// their negatives, and Covariance the negatives with the longest lag first after the leading 1.
TEST(LpcCoeffs, EachMethodRecoversAnAutoregressiveProcessInItsOwnConvention) {
    const Samples x = DirectIir(GaussianNoise(40000, 0.1), {1}, {1, -1.2, 0.6});
    Autocorr autocorr;
    autocorr.SetMode(40000, 4, false);
    Samples r(5);
    autocorr.GetAutocorr(x.data(), r.data(), 4, Autocorr::kDefault, false);

    EXPECT_LT(MaxDifference(Levinson(r), Samples{1, 1.2f, -0.6f, 0, 0}), 0.02);
    EXPECT_LT(MaxDifference(Burg(x, 4), Samples{1, -1.2f, 0.6f, 0, 0}), 0.02);
    EXPECT_LT(MaxDifference(Covariance(x, 4), Samples{1, 0, 0, 0.6f, -1.2f}), 0.02);
}

TEST(LpcCoeffs, SolvesSmallAndDegenerateCases) {
    // Levinson's 0.499975 is 0.5 / 1.00005, as if r[0] were raised slightly. Burg on silence gives
    // what a reflection coefficient of -1 at each order builds up: {1, -1}, {1, 0, -1}, {1, 1, -1,
    // -1}. Covariance of {1, 2, 3} at order 2 has one equation for two unknowns and yields no
    // prediction.
    const struct {
        Samples got, want;
    } cases[] = {
        {Levinson({1, 0.5}), {1, 0.499975f}},
        {Levinson({1, 0.5, 0.25}), {1, 0.4999667f, 0.0000167f}},
        {Levinson({0, 3, 4}), {1, 0, 0}},
        {Levinson({2}), {1}},
        {Burg({1, -1, 1, -1}, 1), {1, 1}},
        {Burg({1, 0.5, 0.25, 0.125, 0.0625}, 1), {1, -0.8f}},
        {Burg(Silence(8), 3), {1, 1, -1, -1}},
        {Burg({0.5}, 2), {1, 0, -1}},
        {Covariance({1, 2, 4, 8, 16}, 1), {1, -2}},
        {Covariance({1, 1, 2, 3}, 2), {1, -1, -1}},
        {Covariance(Sine(200, 0.05, 1), 2), {1, 1, -2 * std::cos(0.31415927f)}},
        {Covariance(Silence(20), 3), {1, 0, 0, 0}},
        {Covariance(Impulse(20), 3), {1, 0, 0, 0}},
        {Covariance({1, 2, 3}, 2), {1, 0, 0}},
        {Covariance({}, 0), {1}},
    };
    for (const auto& c : cases) EXPECT_LT(MaxDifference(c.got, c.want), 3e-7) << "case " << &c - cases;
}

TEST(HouseholderLeastSquares, UndoesItsPivotingAndReusesAFactorisation) {
    const std::vector<double> matrix = {1, 0, 0, 1, /**/ 2, 1, -1, 0, /**/ 0, 9, 3, -4};
    std::vector<double> factors = matrix;
    double diagonal[4];
    int pivots[3];
    // The second pass solves with the factors, diagonal and pivots that the first one left, so
    // these live outside the loop. The mode enters want[0], which changes the right-hand side
    // between passes.
    for (const int mode : {kFactoriseAndSolve, 2}) {
        const double want[] = {1.0 * mode, -2, 0.5};
        double b[4] = {};
        // The matrix is stored by columns of 4, so i % 4 is the row and i / 4 the column.
        for (int i = 0; i < 12; ++i) b[i % 4] += matrix[i] * want[i / 4];
        double x[3];
        HouseholderLeastSquares(factors.data(), b, x, diagonal, pivots, 4, 3, mode);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(x[j], want[j], 1e-13);
        // Pivots count from 1: the third column has the largest squared norm, 81 + 9 + 16 = 106,
        // and is taken first.
        EXPECT_EQ(pivots[0], 3);
    }
}

}  // namespace
}  // namespace dsp::test
