/*
 * Checks three selective kernels against plain scalar loops: a conditional division, a follower
 * with discounted targets, and a listing of values above shifted bounds. Each test plants special
 * values in random inputs, computes the expected result with the loop, runs the kernel on the same
 * inputs and compares element by element. The order and type of the scalar operations are part of
 * the expectation, so rewriting a loop can change what the kernel is held to.
 */
#include <platform/kernel_checks.h>
#include <zerizizerid/denoise/detail/kernels/selective.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dsp::test {
namespace {

using namespace denoise::detail;
using namespace kivaccelerate::test;

// Each element against the branch it stands for, with the level itself, NaN and infinities in every input,
// and zeros to divide by.
TEST(Selective, DividesWhereTheBranchWould) {
    constexpr float kLevel = 1e-10f, kInfinity = std::numeric_limits<float>::infinity();
    const float edges[] = {
        0, -0.0f, kLevel, 1e-40f, kInfinity, -kInfinity, std::numeric_limits<float>::quiet_NaN()};
    ForEachLength([&](std::size_t count) {
        std::vector<float> tested = RandomValues<float>(count, 1), divisors = RandomValues<float>(count, 2);
        const std::vector<float> start = RandomValues<float>(count, 3);
        // The strides 2, 3 and 5 have no common factor, so edge values occur alone, in pairs, and
        // in all three inputs at multiples of 30.
        for (std::size_t i = 0; i < count; i += 2) tested[i] = edges[i / 2 % std::size(edges)];
        for (std::size_t i = 0; i < count; i += 3) divisors[i] = edges[i / 3 % std::size(edges)];
        std::vector<float> want = start;
        for (std::size_t i = 0; i < count; i += 5) want[i] = edges[i / 5 % std::size(edges)];
        // Must be built before the loop below, while want still holds the starting values.
        Fenced<float> got(want);
        // The comparison is strict and false for NaN, so both the level itself and NaN leave the
        // element alone. Element 0 has 0 for tested value, divisor and start, and must stay 0
        // rather than become the NaN of 0 / 0.
        for (std::size_t i = 0; i < count; ++i)
            if (tested[i] > kLevel) want[i] /= divisors[i];

        DivideWhereGreater(count, tested.data(), kLevel, divisors.data(), got.data());
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_TRUE(Same(got[i], want[i])) << i << ": " << tested[i] << ", " << divisors[i];
    });
}

// Against the scalar loop it stands for, with NaN, infinities, signed zeros and values below the normal range
// in every input, and measures on both sides of the full one.
TEST(Selective, FollowsDiscountedTargetsAsTheLoopWould) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The first rule has the numbers with which Analyze in the plain twin updates noisiness; the
    // second has a rise other than 0 and a discount that ends at 0.4 instead of 1.
    constexpr DiscountedFollow kRules[] = {
        {.floor = 1e-4f, .full = 0.1f, .scale = 0.75, .offset = 0.25, .rise = 0, .fall = 0.5f},
        {.floor = 0.3f, .full = 0.7f, .scale = 0.3, .offset = 0.1, .rise = 0.9f, .fall = 0.2f}};
    const float edges[] = {0,          -0.0f, 1e-40f, -1e-40f, kInfinity,
                           -kInfinity, 0.1f,  1e-4f,  3e38f,   std::numeric_limits<float>::quiet_NaN()};
    for (const DiscountedFollow& rule : kRules) {
        ForEachLength([&](std::size_t count) {
            std::vector<float> values = RandomValues<float>(count, 1),
                               measures = RandomValues<float>(count, 2);
            std::vector<float> want = RandomValues<float>(count, 3, 2);
            for (std::size_t i = 0; i < count; i += 2) values[i] = edges[i / 2 % std::size(edges)];
            for (std::size_t i = 0; i < count; i += 3) measures[i] = edges[i / 3 % std::size(edges)];
            for (std::size_t i = 0; i < count; i += 5) want[i] = edges[i / 5 % std::size(edges)];
            Fenced<float> got(want);
            for (std::size_t i = 0; i < count; ++i) {
                // The division is done in float and only then widened. 3e38 / 0.1 overflows to
                // infinity and is capped at 1, while a NaN measure stays NaN because std::min
                // returns its first argument when the comparison is false.
                const double ratio = std::min(measures[i] / rule.full, 1.0f);
                // With floor as the first argument, std::max turns a NaN value into the floor. The
                // discount is worked out in double and narrowed before the product: a ratio of 0.5
                // under the first rule gives 0.4375.
                const float target = std::max(rule.floor, values[i]) *
                                     static_cast<float>(ratio * ratio * rule.scale + rule.offset);
                const float excess = want[i] - target;
                // Equals excess * fall above the target and excess * rise below it, without a
                // branch. Under the first rule, 1 with target 0.6 becomes 0.8, and 0.2 goes
                // straight to 0.6.
                want[i] = target + (excess * ((rule.fall + rule.rise) / 2) +
                                    std::abs(excess) * ((rule.fall - rule.rise) / 2));
            }

            FollowDiscountedAboveFloor(count, values.data(), measures.data(), rule, got.data());
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_TRUE(Same(got[i], want[i])) << i << ": " << values[i] << ", " << measures[i];
        });
    }
}

// The list against a loop over the elements in order, with ties, NaN, infinities, signed zeros and
// subnormals among the values, the bounds and the offsets, and lists from empty to whole.
TEST(Selective, ListsWhatTheLoopInOrderWould) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const double edges[] = {
        0,    -0.0, 4.9e-324, -1e-310, kInfinity, -kInfinity, std::numeric_limits<double>::quiet_NaN(),
        0.25, -0.25};
    ForEachLength([&](std::size_t count) {
        std::vector<double> values = RandomValues<double>(count, 1), bounds = RandomValues<double>(count, 2);
        for (std::size_t i = 0; i < count; i += 3) values[i] = edges[i / 3 % std::size(edges)];
        // Starting at 1 with stride 4, the bounds share an edge position with the values at 9, 21,
        // 33 and so on, and leave the other edges to meet random numbers.
        for (std::size_t i = 1; i < count; i += 4) bounds[i] = edges[i / 4 % std::size(edges)];
        // An infinite offset makes each limit infinity or NaN, so the list must be empty. Adding
        // -0.0 keeps the sign of a -0.0 bound, whereas adding 0.0 loses it.
        for (const double offset : {0.0, -0.0, 0.3, -2.0, kInfinity, 4.9e-324}) {
            SCOPED_TRACE(offset);
            std::vector<std::size_t> wantIndices;
            std::vector<double> wantLimits;
            for (std::size_t i = 0; i < count; ++i) {
                const double limit = bounds[i] + offset;
                if (values[i] > limit) {
                    wantIndices.push_back(i);
                    wantLimits.push_back(limit);
                }
            }
            Fenced<std::size_t> indices(count);
            Fenced<double> limits(count);
            const std::size_t listed =
                ListAboveOffset(count, values.data(), bounds.data(), offset, indices.data(), limits.data());
            // Has to hold before the loop, which indexes the expected lists up to listed.
            ASSERT_EQ(listed, wantIndices.size());
            for (std::size_t k = 0; k < listed; ++k) {
                ASSERT_EQ(indices[k], wantIndices[k]) << k;
                ASSERT_TRUE(Same(limits[k], wantLimits[k])) << k << ": " << wantLimits[k];
            }
        }
    });
}

}  // namespace
}  // namespace dsp::test
