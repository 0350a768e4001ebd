/*
 * Checks the tables of spherical t-designs, point sets whose plain average equals the mean over
 * the sphere for polynomials up to a given degree. Two independent yardsticks are used:
 * closed-form monomial means against what getTDesign() returns, and Legendre means over pairs of
 * points against each entry of buildTDesignTable(). The remaining tests cover the edges of the
 * lookup and the identity of the design that two threads receive.
 */
#include <zerizizerid/ambisonics/detail/t_design.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

namespace dsp::ambi {
namespace {

double DoubleFactorial(int n) {
    return n <= 1 ? 1 : n * DoubleFactorial(n - 2);
}

// Closed form for the mean of x^a y^b z^c over the unit sphere. An odd exponent cancels by
// symmetry. For a = 2 and b = c = 0 the result is 1 * 1 * 1 / 3!! = 1/3; this relies on
// DoubleFactorial(-1) being 1.
double SphereMean(int a, int b, int c) {
    if (a % 2 + b % 2 + c % 2 > 0) return 0;
    return DoubleFactorial(a - 1) * DoubleFactorial(b - 1) * DoubleFactorial(c - 1) /
           DoubleFactorial(a + b + c + 1);
}

/// For each degree up to `maxDegree`, the mean of its Legendre polynomial over all pairs of points.
std::vector<double> LegendreMeans(const Directions& design, int maxDegree, bool normalised) {
    std::vector<double> means(maxDegree + 1);
    for (const SphericalPoint& p : design) {
        for (const SphericalPoint& q : design) {
            const double cosine =
                (p.x * q.x + p.y * q.y + p.z * q.z) / (normalised ? p.distance * q.distance : 1);
            double previous = 0;
            double value = 1;
            for (int n = 0; n <= maxDegree; ++n) {
                means[n] += value / double(design.size() * design.size());
                // Bonnet's recurrence. The new value is computed from the old pair before
                // exchange() hands the old value to previous. With cosine 0.5 the values run 1,
                // 0.5, (3 * 0.5 * 0.5 - 1) / 2 = -0.125. At n = 0 the factor n removes previous,
                // so its start value is irrelevant.
                previous = std::exchange(value, ((2 * n + 1) * cosine * value - n * previous) / (n + 1));
            }
        }
    }
    return means;
}

TEST(TDesign, IntegratesEveryMonomialUpToItsStrength) {
    const std::size_t sizes[] = {1,  2,  4,   10,  14,  12,  26,  24,  36,  48,  60,
                                 70, 84, 100, 108, 120, 144, 156, 180, 204, 216, 240};
    for (int t = 0; t <= 21; ++t) {
        const Directions& design = getTDesign(t);
        ASSERT_EQ(design.size(), sizes[t]);
        for (int a = 0; a <= t; ++a) {
            for (int b = 0; a + b <= t; ++b) {
                for (int c = 0; a + b + c <= t; ++c) {
                    double sum = 0;
                    for (const auto& p : design)
                        sum += std::pow(p.x, a) * std::pow(p.y, b) * std::pow(p.z, c);
                    ASSERT_NEAR(sum / design.size(), SphereMean(a, b, c), 1e-5) << t;
                }
            }
        }
    }
}

TEST(TDesign, EveryStoredDesignHasExactlyItsStrength) {
    const TDesignTable table = buildTDesignTable();
    std::size_t points = 0;
    for (const auto& [strength, design] : table) {
        SCOPED_TRACE(testing::Message() << design.size() << " points, strength " << strength);
        points += design.size();
        for (const SphericalPoint& point : design) EXPECT_NEAR(point.distance, 1, 1e-6);

        const auto stored = LegendreMeans(design, strength + 1, false);
        const auto normalised = LegendreMeans(design, strength, true);
        // The last entry belongs to degree strength + 1. It must stay clearly above zero, or the
        // design would be stronger than its label says.
        EXPECT_GE(stored.back(), 1e-4);
        for (int degree = 1; degree <= strength; ++degree) {
            EXPECT_LT(std::abs(stored[degree]), 1e-6);

            // By the addition theorem this is the mean square of the means of that degree's harmonics.
            EXPECT_LT(normalised[degree], 1e-5 * 1e-5);
        }
    }
    EXPECT_EQ(table.size(), 112u);
    EXPECT_EQ(points, 6694u);
}

TEST(TDesign, KeepsNegativeZerosAndRefusesUnknownStrengths) {
    // Where x and y are both zero, std::atan2 gives minus pi only if both are negative zeros; with
    // positive zeros the azimuth would be 0.
    EXPECT_EQ(getTDesign(6)[13].azimuth, -std::numbers::pi);
    EXPECT_EQ(getTDesign(6)[13].elevation, -std::numbers::pi / 2);
    EXPECT_THROW(getTDesign(-1), std::runtime_error);
    EXPECT_THROW(getTDesign(22), std::runtime_error);
}

TEST(TDesign, ThreadsShareOneTable) {
    const Directions* found = nullptr;
    std::thread other([&] { found = &getTDesign(9); });
    const Directions* own = &getTDesign(9);
    // Joining first orders the other thread's write to found before the comparison.
    other.join();
    EXPECT_EQ(found, own);
}

}  // namespace
}  // namespace dsp::ambi
