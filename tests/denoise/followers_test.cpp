/*
 * Compares LowPassAndFollow and FollowNonZero, bit for bit, with the same work done in separate
 * loops. The first runs a one-pole low-pass over each element's state and then moves a follower
 * toward the filter's output; the second moves values straight toward the nonzero inputs.
 * MoveToward is the reference step that both share.
 */
#include <platform/kernel_checks.h>
#include <zerizizerid/denoise/detail/kernels/followers.h>

#include <cmath>
#include <limits>

namespace dsp::test {
namespace {

using namespace denoise::detail;
using namespace kivaccelerate::test;

constexpr Retentions kRetentions{.rise = 0.98, .fall = 0.8};

// Picks the retention by the sign of the excess without a branch: 0.89 - 0.09 = 0.8 when falling,
// 0.89 + 0.09 = 0.98 when rising. So 10 moves toward 0 as far as 8, while 0 moves toward 10 only
// to 0.2. A version with a branch could round differently. An infinite value or target ends as
// NaN.
double MoveToward(double value, double target) {
    const double excess = value - target;
    return target + (excess * ((kRetentions.fall + kRetentions.rise) / 2) +
                     std::abs(excess) * ((kRetentions.fall - kRetentions.rise) / 2));
}

/// Random values with zeros of both signs, infinities, NaN and tiny values among them.
std::vector<double> WithEdges(std::size_t count, std::uint64_t seed, std::size_t every) {
    std::vector<double> values = RandomValues<double>(count, seed, 150);
    const double edges[] = {0,
                            -0.0,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            4.9e-324,
                            -1e-310};
    // The seed sets both the first position and the first edge. Different seeds and strides let
    // the edges of one array meet ordinary numbers in the others.
    for (std::size_t i = seed % every; i < count; i += every)
        values[i] = edges[(i / every + seed) % std::size(edges)];
    return values;
}

void ExpectSame(const std::vector<double>& got, const std::vector<double>& want) {
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(Same(got[i], want[i])) << i << ": " << want[i];
}

TEST(Followers, HaveTheBitsOfTheSeparateSteps) {
    ForEachLength([](std::size_t count) {
        const std::vector<double> in = WithEdges(count, 1, 5);
        const std::vector<double> state = WithEdges(count, 2, 6);
        const std::vector<double> followers = WithEdges(count, 3, 7);
        constexpr double b0 = 0.066, b1 = 0.036, a1 = -0.8975;

        std::vector<double> wantState = state, wantOut(count), wantFollowers = followers;
        for (std::size_t i = 0; i < count; ++i) {
            // The old state is needed twice, for the new state and for the output, so it is saved
            // before being overwritten. With 10 before and an input of 2, the state becomes 10.975
            // and the output about 1.084.
            const double previous = wantState[i];
            wantState[i] = in[i] - a1 * previous;
            wantOut[i] = b0 * wantState[i] + b1 * previous;
        }
        for (std::size_t i = 0; i < count; ++i) wantFollowers[i] = MoveToward(wantFollowers[i], wantOut[i]);
        Fenced<double> gotState(state), gotOut(count), gotFollowers(followers);
        LowPassAndFollow(count, in.data(), gotState.data(), gotOut.data(), b0, b1, a1, kRetentions,
                         gotFollowers.data());
        ExpectSame(gotState.Values(), wantState);
        ExpectSame(gotOut.Values(), wantOut);
        ExpectSame(gotFollowers.Values(), wantFollowers);

        // Zeros of either sign hold a value where it is; a NaN target is followed.
        std::vector<double> wantValues = followers;
        // Holding is done by taking the value as its own target, so the arithmetic still runs:
        // finite nonzero values come back unchanged, but a held infinity becomes NaN and a held
        // -0.0 becomes +0.0.
        for (std::size_t i = 0; i < count; ++i)
            wantValues[i] = MoveToward(wantValues[i], in[i] != 0 ? in[i] : wantValues[i]);
        Fenced<double> gotValues(followers);
        FollowNonZero(count, in.data(), gotValues.data(), kRetentions);
        ExpectSame(gotValues.Values(), wantValues);
    });
}

}  // namespace
}  // namespace dsp::test
