/*
 * Checks sums, extremes, energy and spread against standard algorithms or closed formulas, over
 * the lengths that ForEachLength supplies. Inputs are random values, a ramp on a large offset, or
 * constant vectors with planted extremes and NaNs.
 */
#include <kivaccelerate/statistics.h>
#include <platform/kernel_checks.h>

#include <limits>
#include <numeric>

namespace kivaccelerate::test {
namespace {

using namespace utility;

template <typename T>
void ExpectPlainReductions(std::size_t count) {
    const auto a = RandomValues<T>(count, 1), b = RandomValues<T>(count, 2);
    Fenced x(a), y(b);
    // The allowed error grows with the length: 1000 floats may be off by about 1.2e-4. The
    // reference accumulates in double because its start value is 0.0.
    const double tolerance = static_cast<double>(count) * std::numeric_limits<T>::epsilon();
    EXPECT_NEAR(Sum(count, x.data()), std::accumulate(a.begin(), a.end(), 0.0), tolerance);
    EXPECT_NEAR(DotProduct(count, x.data(), y.data()), std::inner_product(a.begin(), a.end(), b.begin(), 0.0),
                tolerance);
    // The kernels return 0 for an empty input, whereas std::ranges::max must not be called on an
    // empty range.
    EXPECT_EQ(Max(count, x.data()), count ? std::ranges::max(a) : 0);
    EXPECT_EQ(Min(count, x.data()), count ? std::ranges::min(a) : 0);
}

TEST(Statistics, ReductionsEqualPlainLoops) {
    ForEachLength(ExpectPlainReductions<float>);
    ForEachLength(ExpectPlainReductions<double>);
}

TEST(Statistics, EnergyAndSpreadKeepDoublePrecisionOnALargeOffset) {
    ForEachLength([](std::size_t count) {
        const double n = static_cast<double>(count);
        Fenced<float> ramp(count);
        std::iota(ramp.data(), ramp.data() + count, 1e6f);
        // This expands the sum of (1e6 + i)² for i from 0 to n - 1. For n = 2 it gives 2e12 + 2e6
        // + 1, which is 1000000² + 1000001².
        const double energy = n * 1e12 + 1e6 * n * (n - 1) + (n - 1) * n * (2 * n - 1) / 6;
        EXPECT_EQ(SumOfSquares(count, ramp.data()), energy);
        EXPECT_FLOAT_EQ(NormL2(count, ramp.data()), static_cast<float>(std::sqrt(energy)));
        // The formula is the deviation of consecutive integers with divisor n - 1: three of them
        // give sqrt(3 * 4 / 12) = 1. Fewer than two elements give 0.
        EXPECT_FLOAT_EQ(StdDev(count, ramp.data()),
                        count < 2 ? 0 : static_cast<float>(std::sqrt(n * (n + 1) / 12)));
    });
}

TEST(Statistics, FindsTheFirstExtremeAnywherePastNans) {
    ForEachLength([](std::size_t count) {
        for (std::size_t place = 0; place < count; ++place) {
            std::vector<float> x(count, -3);
            x[count / 2] = std::numeric_limits<float>::quiet_NaN();
            float extreme = 0;
            // Written after the NaN, so the extreme survives when both fall on one element. The
            // last element ties with it, which shows that the first of equals is reported.
            x[place] = x.back() = -2;
            ASSERT_EQ(MaxIndex(count, x.data(), &extreme), place);
            ASSERT_EQ(extreme, -2);
            x[place] = x.back() = -4;
            ASSERT_EQ(MaxAbs(count, x.data()), 4);
        }
        const std::vector nans(count, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(MaxIndex(count, nans.data()), 0u);
        EXPECT_EQ(MaxAbs(count, nans.data()), 0);
    });
}

}  // namespace
}  // namespace kivaccelerate::test
