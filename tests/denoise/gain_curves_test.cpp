/*
 * Checks fused gain kernels against chains of simple vector steps that must give the same bits.
 * SeparateExpInSingle and SeparatePowerInSingle are the building blocks: they take the exponential
 * and the power in single precision and return doubles, and the follower and depth tests build on
 * them. The other tests write out a blend, a squared excess in decibels, an adaptive fall and a
 * gain ramp. Each reference fixes the order of operations, because regrouping a sum or moving a
 * conversion can change the last bit.
 */
#include <kivaccelerate/utility.h>
#include <platform/kernel_checks.h>
#include <zerizizerid/denoise/detail/kernels/gain_curves.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace dsp::test {
namespace {

using namespace denoise::detail;
using namespace kivaccelerate::test;
using namespace kivaccelerate::utility;

/// Random values of both signs, with zeros, tiny and huge values, infinities and NaN among them.
std::vector<double> Arguments(std::size_t count, std::uint64_t seed, double peak) {
    std::vector<double> values = RandomValues<double>(count, seed, peak);
    const double edges[] = {0,
                            -0.0,
                            1,
                            -1,
                            1e-300,
                            1e-40,
                            3e38,
                            1e300,
                            1e39,
                            -1e39,
                            200000,
                            -300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Bases of powers and logarithms need enough positive values, so every third one loses its
        // sign. The edges go in afterwards, which keeps the negative ones intact where both
        // conditions hold.
        if (i % 3 == 0) values[i] = std::abs(values[i]);
        if (i % 7 == 0) values[i] = edges[(i / 7 + seed) % std::size(edges)];
    }
    return values;
}

void ExpectSameValues(const std::vector<double>& got, const std::vector<double>& want) {
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(Same(got[i], want[i])) << i << ": " << want[i];
}

// Takes exp of the product rounded to float, then makes up for the rounding: with s the float and
// r what it lost, exp(s + r) is nearly exp(s) * (1 + r). An infinite product gives NaN, since the
// lost part is then infinity minus infinity. `src` is not read after the first step, so it may be
// the same array as `dst`.
void SeparateExpInSingle(std::size_t count, const double* src, double* dst, double scale) {
    std::vector<float> single(count);
    MulConstant(count, src, dst, scale);
    Convert(count, dst, single.data());
    for (std::size_t i = 0; i < count; ++i) dst[i] -= single[i];
    Exp(count, single.data(), single.data());
    for (std::size_t i = 0; i < count; ++i) dst[i] = single[i] * (1 + dst[i]);
}

// The bases are narrowed first, so 1e39 enters the power as infinity and 1e-300 as 0. As the work
// is done in a separate float buffer, `bases` and `powers` may be the same array.
void SeparatePowerInSingle(std::size_t count, const double* bases, double* powers, float exponent) {
    std::vector<float> single(count);
    Convert(count, bases, single.data());
    Power(count, single.data(), single.data(), exponent);
    Convert(count, single.data(), powers);
}

TEST(GainCurves, TranscendentalsInSingleHaveTheBitsOfTheSeparateSteps) {
    ForEachLength([](std::size_t count) {
        const std::vector<double> values = Arguments(count, 1, 30);
        // The first scale turns decibels into a gain, so -20 becomes about 0.1; the second is a
        // plain decaying exponential.
        for (const double scale : {std::numbers::ln10 / 20, -1.0}) {
            std::vector<double> want(count);
            SeparateExpInSingle(count, values.data(), want.data(), scale);
            Fenced<double> got(count);
            ExpInSingle(count, values.data(), got.data(), scale);
            ExpectSameValues(got.Values(), want);
        }
        for (const float exponent : {0.04f, 1.6f}) {
            std::vector<double> want(count);
            SeparatePowerInSingle(count, values.data(), want.data(), exponent);
            Fenced<double> got(count);
            PowerInSingle(count, values.data(), got.data(), exponent);
            ExpectSameValues(got.Values(), want);
        }
    });
}

TEST(GainCurves, FollowerHasTheBitsOfTheSeparateSteps) {
    ForEachLength([](std::size_t count) {
        const std::vector<double> levels = Arguments(count, 14, 60);
        const std::vector<double> envelope = Arguments(count, 15, 1);
        constexpr double kScale = std::numbers::ln10 / 20, kMean = 0.55, kHalfRange = 0.35;
        for (const double factor : {1.0, 1.7}) {
            std::vector<double> target(count), want(count);
            SeparateExpInSingle(count, levels.data(), target.data(), kScale);
            MulConstant_InPlace(count, target.data(), factor);
            for (std::size_t i = 0; i < count; ++i) {
                // The mean and half range combine to a retention of 0.9 while the envelope falls
                // and 0.2 while it rises. Toward a target of 1, an envelope of 2 moves to 1.9 and
                // one of 0.5 jumps to 0.9.
                const double excess = envelope[i] - target[i];
                want[i] = target[i] + (excess * kMean + std::abs(excess) * kHalfRange);
            }
            Fenced<double> got(envelope);
            FollowExpInSingle(count, levels.data(), got.data(), kScale, factor, kMean, kHalfRange);
            ExpectSameValues(got.Values(), want);
        }
    });
}

TEST(GainCurves, DepthHasTheBitsOfTheSeparateSteps) {
    ForEachLength([](std::size_t count) {
        std::vector<double> powered = Arguments(count, 2, 0.3);
        std::vector<double> ratios = Arguments(count, 3, 6);
        // Some depths of exactly 0: a doubt of 1 and a power clamped to 1.
        for (std::size_t i = 5; i < count; i += 9) {
            ratios[i] = 3;
            powered[i] = 1;
        }
        const DepthCurve c{.powerScale = 10,
                           .exponent = 1.6f,
                           .ratioScale = 0.5,
                           .leastRatio = 0.5,
                           .slope = 1,
                           .ratioDepth = 1.1,
                           .powerDepth = 2,
                           .limit = 4,
                           .depthScale = -18,
                           .expScale = std::numbers::ln10 / 20};
        // And some ratios at the limit itself, which is no longer below it.
        for (std::size_t i = 7; i < count; i += 11) ratios[i] = c.limit;

        std::vector<double> unsteadiness(count), depth(count), want(count);
        MulConstant(count, powered.data(), unsteadiness.data(), c.powerScale);
        // Scaling comes before the power and the clamp after it: a value of 1 becomes 10, then
        // about 39.8, and is cut to 1.
        SeparatePowerInSingle(count, unsteadiness.data(), unsteadiness.data(), c.exponent);
        Threshold_GT_InPlace(count, unsteadiness.data(), 1.0);
        MulConstant(count, ratios.data(), depth.data(), c.ratioScale);
        Threshold_LT_InPlace(count, depth.data(), c.leastRatio);
        for (std::size_t i = 0; i < count; ++i) {
            // The ratio was raised to at least leastRatio above, so doubt cannot be negative for
            // an ordinary number. A ratio of 1 gives no doubt, and with no unsteadiness the depth
            // is 1.1 + 2 = 3.1, or -55.8 dB after depthScale.
            const double doubt = c.slope * (depth[i] - c.leastRatio);
            depth[i] = (1 - doubt) * c.ratioDepth + c.powerDepth * (1 - unsteadiness[i]);
        }
        for (std::size_t i = 0; i < count; ++i) {
            // A depth of exactly 0 is replaced by 1, which means -18 dB and a gain of about 0.126
            // rather than no reduction. Ratios at or above the limit get the same depth, and so
            // does a NaN ratio, because the comparison fails.
            const double usable = depth[i] != 0 ? depth[i] : 1;
            depth[i] = c.limit > ratios[i] ? usable : 1;
        }
        MulConstant(count, depth.data(), want.data(), c.depthScale);
        SeparateExpInSingle(count, want.data(), want.data(), c.expScale);

        Fenced<double> got(count);
        DepthExpInSingle(count, powered.data(), ratios.data(), got.data(), c);
        ExpectSameValues(got.Values(), want);
    });
}

TEST(GainCurves, BlendHasTheBitsOfTheSeparateSteps) {
    ForEachLength([](std::size_t count) {
        const std::vector<double> reference = Arguments(count, 4, 3);
        const std::vector<double> profile = Arguments(count, 5, 2);
        const std::vector<double> floor = Arguments(count, 6, 1);
        constexpr double kLowFactor = 0.6;

        std::vector<double> height(count), work(count), want(count);
        // `work` first holds the low end of the range, 0.6 of the profile, and two lines later its
        // span. The height above the low end has to be taken in between, while the low end is
        // still there.
        MulConstant(count, profile.data(), work.data(), kLowFactor);
        Sub(count, reference.data(), work.data(), height.data());
        Sub(count, profile.data(), work.data(), work.data());
        Div(count, height.data(), work.data(), height.data());
        Trim(count, height.data(), height.data(), 0.0, 1.0);
        // Two square roots make a fourth root, so the product below is the height to the power
        // 1.25.
        Sqrt(count, height.data(), work.data());
        Sqrt(count, work.data(), work.data());
        // A height of 0 leaves the floor and a height of 1 gives 1. With a profile of 1, a
        // reference of 0.8 and a floor of 0.1, the height is 0.5, its power about 0.42 and the
        // blend about 0.478.
        for (std::size_t i = 0; i < count; ++i) want[i] = 1 - (1 - floor[i]) * (1 - height[i] * work[i]);

        Fenced<double> got(count);
        RaisedHeightBlend(count, reference.data(), profile.data(), floor.data(), got.data(), kLowFactor);
        ExpectSameValues(got.Values(), want);
    });
}

TEST(GainCurves, ExcessHasTheBitsOfTheSeparateSteps) {
    ForEachLength([](std::size_t count) {
        const std::vector<double> values = Arguments(count, 8, 300);
        const double scale = 20 / std::numbers::ln10;
        // No sum with this offset comes out exact, so adding it before the difference, or taking it from
        // the decibels, rounds the excess of almost every element differently.
        constexpr double kOffset = 2.9, kHighest = 3;
        // Most levels near the values in decibels, where the excess is clamped neither to 0 nor to the top.
        std::vector<double> level = Arguments(count, 7, 2.5);
        // Adding the offset of 2.9 to these levels leaves the random part plus 1.4, which the
        // clamp passes when that part lies between -1.4 and 1.6. Elements that hold edges keep
        // them, and the logarithm is taken of positive values only.
        for (std::size_t i = 0; i < count; ++i)
            if (i % 7 != 0 && values[i] > 0) level[i] += std::log(values[i]) * scale - 1.5;
        std::vector<double> want(count);
        // The value is turned into decibels, subtracted from the level, offset, clamped and last
        // of all squared. A level of -20 against a value of 0.1 leaves no difference, so the
        // offset alone remains and the result is about 8.41.
        ScaledLn(count, values.data(), want.data(), scale);
        Sub(count, level.data(), want.data(), want.data());
        AddConstant(count, want.data(), want.data(), kOffset);
        Trim(count, want.data(), want.data(), 0.0, kHighest);
        Mul(count, want.data(), want.data(), want.data());

        Fenced<double> got(count);
        SquaredExcessOverLn(count, level.data(), values.data(), got.data(), scale, kOffset, kHighest);
        ExpectSameValues(got.Values(), want);
    });
}

TEST(GainCurves, FallHasTheBitsOfTheSeparateSteps) {
    ForEachLength([](std::size_t count) {
        const std::vector<double> target = Arguments(count, 9, 1);
        std::vector<double> values = Arguments(count, 10, 1);
        std::vector<double> retention = Arguments(count, 11, 1);
        const std::vector<double> wanted = Arguments(count, 12, 1);
        // Values equal to their target sit on the boundary of the comparison below, where the
        // retention does adapt.
        for (std::size_t i = 2; i < count; i += 5) values[i] = target[i];
        constexpr double kMean = 0.45, kHalfRange = 0.35;

        std::vector<double> wantValues = values, wantRetention(count);
        for (std::size_t i = 0; i < count; ++i) {
            const double excess = retention[i] - wanted[i];
            // Retention moves toward the wanted one, keeping 0.8 of the distance from above and
            // 0.1 from below: 0.9 with 0.4 wanted becomes 0.8. Where the target is above the
            // value, the old retention stays.
            const double adapted = wanted[i] + (excess * kMean + std::abs(excess) * kHalfRange);
            wantRetention[i] = target[i] > values[i] ? retention[i] : adapted;
        }
        for (std::size_t i = 0; i < count; ++i) {
            // Uses the retention adapted in the loop above, not the old one, so a value of 1 with
            // a target of 0 and a retention of 0.8 falls to 0.8. With a retention between 0 and 1
            // a rising value lands on its target at once, because the larger of the two is taken.
            const double fallen = values[i] * wantRetention[i] + target[i] * (1 - wantRetention[i]);
            wantValues[i] = target[i] > fallen ? target[i] : fallen;
        }

        Fenced<double> gotValues(values), gotRetention(retention);
        FallWithAdaptedRetention(count, target.data(), gotValues.data(), gotRetention.data(), wanted.data(),
                                 kMean, kHalfRange);
        ExpectSameValues(gotValues.Values(), wantValues);
        ExpectSameValues(gotRetention.Values(), wantRetention);
    });
}

TEST(GainCurves, RampHasTheBitsOfTheSeparateSteps) {
    // A deep reduction clamps both ends of the ramp to the same gain, so that it has no length.
    struct Ramp {
        float start, end;
    };
    // The second ramp has equal ends, so the division by its length gives infinity or NaN. That
    // result is computed but not chosen, because a gain above `start` is then above `end` too and
    // passes unchanged.
    for (const auto [start, end] : {Ramp{0.05f, 0.1f}, Ramp{0.15f, 0.15f}}) {
        ForEachLength([start, end](std::size_t count) {
            constexpr float kDeepest = 0.001f, kPlateau = 0.01f;
            // Gains along the ramp, and on each edge.
            std::vector<double> gains = Arguments(count, 13, 0.5);
            const float edges[] = {kDeepest, kPlateau, start, end, 0.06f, 0.07f, 0.08f, 0.09f};
            // The edges are floats, which survive the trip through double and back exactly, so
            // these gains fall precisely on the comparisons.
            for (std::size_t i = 4; i < count; i += 6) gains[i] = edges[i / 6 % std::size(edges)];

            std::vector<float> single(count);
            Convert(count, gains.data(), single.data());
            for (float& g : single) {
                const float along = (g - start) / (end - start);
                // Halfway along the first ramp, a gain of 0.075 becomes 0.5 * 0.01 + 0.5 * 0.075 =
                // 0.0425. The curve joins at both ends: the plateau at `start` and the gain itself
                // at `end`.
                const float ramped = (1 - along) * kPlateau + along * g;
                // Gains below the deepest are lifted to it, those up to the plateau stay as they
                // are, and those from there to `start` are held at the plateau. NaN fails each
                // comparison and comes through as NaN.
                const float raised = g < kDeepest ? kDeepest : g;
                const float flattened = g > kPlateau ? kPlateau : raised;
                const float belowEnd = g > start ? ramped : flattened;
                g = g > end ? g : belowEnd;
            }
            std::vector<double> want(count);
            Convert(count, single.data(), want.data());

            Fenced<double> got(count);
            RampToPlateau(count, gains.data(), got.data(), kDeepest, kPlateau, start, end);
            ExpectSameValues(got.Values(), want);
        });
    }
}

}  // namespace
}  // namespace dsp::test
