/*
 * Compares rendered curves with results reached another way: a Bézier curve at smoothing 1, the
 * control points themselves without smoothing, and a weighted mean for mixed smoothings. Each
 * rendering goes through a helper that also checks that nothing is written past the requested
 * count.
 */
#include <zerizizerid/utils/spline.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dsp::test {
namespace {

using utility::Spline;
using Points = std::vector<Spline::Point>;

const Points kPolygon = {{0, 0.2f}, {0.1f, 1}, {0.7f, 0}, {0.4f, 0.9f}, {1, 0.5f}};
// Lies outside the polygon's range of 0 to 1, so an untouched point cannot pass for a rendered
// one.
constexpr Spline::Point kUnwritten{-1, -1};

Points Rendered(const Spline& spline, unsigned count) {
    Points out(count + 1, kUnwritten);
    spline.Render(out.data(), count);
    EXPECT_EQ(out.back(), kUnwritten);
    out.pop_back();
    return out;
}

Spline::Point DeCasteljau(Points points, float t) {
    for (; points.size() > 1; points.pop_back())
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            points[i] = {std::lerp(points[i].x, points[i + 1].x, t),
                         std::lerp(points[i].y, points[i + 1].y, t)};
    return points[0];
}

TEST(Spline, SmoothingOfOneIsTheBezierCurve) {
    Spline spline;
    spline.SetControlPoints(kPolygon.data(), 5);
    spline.SetSmoothing(1);
    const Points curve = Rendered(spline, 33);
    for (int i = 0; i <= 32; ++i) {
        EXPECT_NEAR(curve[i].x, DeCasteljau(kPolygon, i / 32.0f).x, 1e-6);
        EXPECT_NEAR(curve[i].y, DeCasteljau(kPolygon, i / 32.0f).y, 1e-6);
    }
}

TEST(Spline, UnsmoothedPointsAreAllButTouched) {
    Spline spline;
    spline.SetControlPoints(kPolygon.data(), 5);
    const Points curve = Rendered(spline, 5);
    // Five outputs fall at t = i / 4, where point i has the largest Bézier weight; the high power
    // of an unsmoothed point makes the others vanish.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(curve[i].y, kPolygon[i].y, 1e-6);
}

TEST(Spline, SmoothingsStayByIndexWhenThePointsChange) {
    const float smoothings[] = {1, 2.01f, 1, 1};
    Spline spline;
    spline.SetControlPoints(kPolygon.data(), 3);
    spline.SetSmoothings(smoothings, 4);
    spline.SetControlPoints(kPolygon.data(), 2);
    // Dropping to two points forgot the third smoothing, so the returning point is unsmoothed and
    // its weight, 0.25 to the power 101, is left out below. Had it kept its 1, the divisor would
    // grow by 0.25.
    spline.SetControlPoints(kPolygon.data(), 3);

    // The Bézier weights 1/4, 1/2 and 1/4, to the powers 1, 1/2 and 101.
    const double middle = std::sqrt(0.5);
    EXPECT_NEAR(Rendered(spline, 3)[1].y, (0.25 * 0.2 + middle) / (0.25 + middle), 1e-6);
}

TEST(Spline, RendersShortOutputsAndNothingWithoutACurve) {
    Spline spline;
    spline.SetControlPoints(kPolygon.data(), 1);
    EXPECT_EQ(Rendered(spline, 2), Points(2, kUnwritten));
    spline.SetControlPoints(kPolygon.data(), 5);
    EXPECT_EQ(Rendered(spline, 0), Points{});
    EXPECT_EQ(Rendered(spline, 1), Points{kPolygon.front()});
    EXPECT_EQ(Rendered(spline, 2), (Points{kPolygon.front(), kPolygon.back()}));
}

}  // namespace
}  // namespace dsp::test
