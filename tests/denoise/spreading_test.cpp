/*
 * Checks the two kernels that raise each element to a decayed copy of its neighbour, one running
 * upwards and one downwards. The expected values come from a serial chain in which each result
 * feeds the next, so one peak can reach across the whole array.
 */
#include <platform/kernel_checks.h>
#include <zerizizerid/denoise/detail/kernels/spreading.h>

#include <algorithm>
#include <limits>

namespace dsp::test {
namespace {

using namespace denoise::detail;
using namespace kivaccelerate::test;

/// Random values of both signs, with long quiet runs for skirts to cross, huge peaks, zeros of both signs,
/// infinities, NaN and tiny values.
std::vector<double> WithEdges(std::size_t count, std::uint64_t seed) {
    std::vector<double> values = RandomValues<double>(count, seed, 1);
    const double edges[] = {0,
                            -0.0,
                            1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            4.9e-324,
                            -1e-310};
    for (std::size_t i = 0; i < count; ++i) {
        // Runs of 14 quiet values: a peak of 1 decayed by 0.2 per step is still about 1.6e-10 at
        // the end of one, well above values near 1e-12.
        if (i % 40 > 25) values[i] *= 1e-12;
        if (i % 13 == seed % 13) values[i] = edges[(i / 13 + seed) % std::size(edges)];
        // A negative zero after a zero stays below the zero before it, which is what std::max keeps.
        if (i % 29 == 5) values[i] = 0;
        if (i % 29 == 6) values[i] = -0.0;
    }
    return values;
}

TEST(Spreading, HasTheBitsOfTheChain) {
    ForEachLength([](std::size_t count) {
        for (const std::uint64_t seed : {1, 2, 3}) {
            for (const double factor : {0.0, 0.2, 0.999, 1.0}) {
                const std::vector<double> values = WithEdges(count, seed);
                std::vector<double> up = values;
                std::vector<double> down = values;
                double before = 0;
                // Starting from 0 lifts negative values to zero. A NaN value gives way to the
                // decayed one, since std::max keeps its first argument. Infinity times a factor of
                // 0 is NaN, however, and as first argument it then stays to the end of the chain.
                for (double& value : up) value = before = std::max(before * factor, value);
                before = 0;
                for (auto value = down.rbegin(); value != down.rend(); ++value)
                    *value = before = std::max(before * factor, *value);

                Fenced<double> gotUp(values), gotDown(values);
                RaiseToDecayedPrevious(count, gotUp.data(), factor);
                RaiseToDecayedNext(count, gotDown.data(), factor);
                for (std::size_t i = 0; i < count; ++i) {
                    ASSERT_TRUE(Same(gotUp[i], up[i])) << "up, at " << i << ": " << up[i];
                    ASSERT_TRUE(Same(gotDown[i], down[i])) << "down, at " << i << ": " << down[i];
                }
            }
        }
    });
}

}  // namespace
}  // namespace dsp::test
