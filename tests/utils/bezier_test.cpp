/*
 * Compares CBezier with a slow reference: a uniform cubic B-spline evaluated separately in x and
 * y, where bisection finds the parameter that belongs to an x. Single lookups and whole sweeps are
 * held against it, along with their differing behaviour outside the points. SetPoints has to be
 * given at least two points before a curve yields values.
 */
#include <zerizizerid/utils/bezier.h>

#include <gtest/gtest.h>
#include <support/random.h>
#include <support/samples.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dsp::test {
namespace {

using Values = std::vector<double>;

// Interleaves the points as x, y pairs. `ys` may be longer than `xs`; the surplus is ignored.
CBezier Curve(const Values& xs, const Values& ys) {
    Values pairs;
    for (std::size_t i = 0; i < xs.size(); ++i) pairs.insert(pairs.end(), {xs[i], ys[i]});
    CBezier curve;
    EXPECT_TRUE(curve.SetPoints(static_cast<int>(xs.size()), pairs.data()));
    return curve;
}

/// One coordinate of the B-spline at `t`, which counts segments; the last segment goes on for ever.
double BSpline(Values p, double t) {
    const int segment = std::min(static_cast<int>(t), static_cast<int>(p.size()) - 2);
    // Mirrors a neighbour through each end point, which makes the curve pass through it: at u = 0
    // the sum is (2b - c + 4b + c) / 6 = b. The segment is picked first because the added points
    // change the size.
    p.push_back(2 * p.back() - p[p.size() - 2]);
    p.insert(p.begin(), 2 * p[0] - p[1]);
    const double u = t - segment;
    const double v = 1 - u;
    return (v * v * v * p[segment] + (3 * u * u * (u - 2) + 4) * p[segment + 1] +
            (3 * v * v * (v - 2) + 4) * p[segment + 2] + u * u * u * p[segment + 3]) /
           6;
}

// Needs x to rise with t. Fifty halvings narrow a range of 5 segments to about 4e-15.
// `segmentsBeyond` widens the search for an x after the last point.
double ByBisection(const Values& xs, const Values& ys, double x, double segmentsBeyond = 0) {
    double low = 0;
    double high = static_cast<double>(xs.size()) - 1 + segmentsBeyond;
    for (int i = 0; i < 50; ++i) (BSpline(xs, (low + high) / 2) < x ? low : high) = (low + high) / 2;
    return BSpline(ys, low);
}

Samples Swept(const CBezier& curve, double firstX, double lastX, int count) {
    Samples out(count);
    EXPECT_TRUE(curve.GetBeziers(out.data(), firstX, lastX, count));
    return out;
}

const Values kYs = {0.2, 1, 0, 0.9, 0.5};

// The first two have a segment whose cubic term all but vanishes.
const Values kXs[] = {{0, 0.1, 0.3, 0.6, 1},      {0, 0.1, 0.3, 0.60000001, 1}, {0, 0.25, 0.5, 0.75, 1},
                      {0, 0.125, 0.375, 0.75, 1}, {0, 0.001, 0.002, 0.999, 1},  {0, 1}};

TEST(CBezier, FollowsTheBSplineInAnyOrder) {
    Random random;
    for (const Values& xs : kXs) {
        const Values ys(kYs.begin(), kYs.begin() + std::ssize(xs));
        CBezier curve = Curve(xs, ys);
        for (int i = 0; i <= 1024; ++i) {
            // A random x between the rising ones makes lookups jump back and forth, so a result
            // may not depend on the one before.
            for (const double x : {i / 1024.0, random.Uniform()})
                ASSERT_NEAR(curve.GetBezier(x), ByBisection(xs, ys, x), 1e-6) << xs[1] << " at " << x;
        }
    }
}

TEST(CBezier, IsZeroBeforeTheFirstPointAndGoesOnAfterTheLast) {
    for (const Values& xs : {Values{1, 2, 3, 4, 5}, Values{1, 2, 3, 4.5, 5}}) {
        CBezier curve = Curve(xs, kYs);
        EXPECT_EQ(curve.GetBezier(0.999), 0);
        EXPECT_NEAR(curve.GetBezier(5.3), ByBisection(xs, kYs, 5.3, 1), 1e-6);
    }
}

TEST(CBezier, EndPointsLieOnTheCurveWhateverTheRounding) {
    Random random;
    for (int trial = 0; trial < 200; ++trial) {
        // With such values, `first + gap` is often rounded. A lookup that fell just before the
        // first point would give 0 instead of 0.2.
        const double first = random.Uniform();
        const double gap = random.Uniform(0.1, 1);
        const Values xs{first, first + gap, first + 2 * gap};
        CBezier curve = Curve(xs, kYs);
        ASSERT_NEAR(curve.GetBezier(xs[0]), kYs[0], 1e-6);
        ASSERT_NEAR(curve.GetBezier(xs[2]), kYs[2], 1e-6);
    }
}

TEST(CBezier, SweepTracksTheCurveAndHoldsBothEnds) {
    for (const Values& xs : {kXs[0], kXs[2], kXs[3]}) {
        // The step is 1.5 / 1536 = 1 / 1024, so sample 256 lies at x = 0 and sample 1280 at x = 1.
        // Before the curve a sweep holds the first y, where GetBezier gives 0.
        const Samples sweep = Swept(Curve(xs, kYs), -0.25, 1.25, 1537);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(sweep[i], 0.2f);
        for (int i = 256; i < 1280; ++i)
            ASSERT_NEAR(sweep[i], ByBisection(xs, kYs, (i - 256) / 1024.0), 1e-4);
        // What is held is the last sample before x = 1, not the end point's own y.
        for (int i = 1280; i < 1537; ++i) ASSERT_EQ(sweep[i], sweep[1279]);
    }
}

TEST(CBezier, SweepWritesExactlyItsCount) {
    CBezier curve = Curve(kXs[3], kYs);
    EXPECT_EQ(Swept(curve, -9, -8, 3), Samples(3, 0.2f));
    EXPECT_EQ(Swept(curve, 1, 2, 3), Samples(3, 0.5f));
    EXPECT_EQ(Swept(curve, 0.5, 0.9, 1), Samples{curve.GetBezier(0.5)});
    EXPECT_EQ(Swept(curve, -1, 1, 0), Samples{});
    for (const float y : Swept(curve, 0.5, 0.5, 3)) EXPECT_FLOAT_EQ(y, curve.GetBezier(0.5));
}

TEST(CBezier, NewPointsReplaceTheCurveButNotItsCopies) {
    CBezier curve = Curve(kXs[0], kYs);
    const float nearEnd = curve.GetBezier(0.99);
    CBezier copy(curve);

    const double line[] = {0, 0, 1, 1};
    ASSERT_TRUE(curve.SetPoints(2, line));
    EXPECT_EQ(curve.GetBezier(0.5), 0.5f);
    // One point is accepted but makes no curve: lookups give 0 and a sweep fails without touching
    // its output, just as after a refused count.
    for (const int count : {1, 0, -3}) {
        float untouched = 7;
        EXPECT_EQ(curve.SetPoints(count, line), count == 1);
        EXPECT_EQ(curve.GetBezier(0), 0);
        EXPECT_FALSE(curve.GetBeziers(&untouched, 0, 1, 1));
        EXPECT_EQ(untouched, 7);
    }
    EXPECT_EQ(copy.GetBezier(0.99), nearEnd);
}

}  // namespace
}  // namespace dsp::test
