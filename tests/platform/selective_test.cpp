/*
 * Checks that DivideWhereGreater divides in place where the tested value exceeds the level and
 * leaves the other elements as they were. A scalar loop with the branch written out supplies the
 * expected values.
 */
#include <kivaccelerate/utility.h>
#include <platform/kernel_checks.h>

#include <limits>

namespace kivaccelerate::test {
namespace {

using namespace utility;

// Each element against the branch it stands for, with the level itself, NaN and infinities in every input,
// and zeros to divide by.
TEST(Selective, DividesWhereTheBranchWould) {
    constexpr float kLevel = 1e-10f, kInfinity = std::numeric_limits<float>::infinity();
    const float edges[] = {
        0, -0.0f, kLevel, 1e-40f, kInfinity, -kInfinity, std::numeric_limits<float>::quiet_NaN()};
    ForEachLength([&](std::size_t count) {
        std::vector<float> tested = RandomValues<float>(count, 1), divisors = RandomValues<float>(count, 2);
        const std::vector<float> start = RandomValues<float>(count, 3);
        // Strides of 2, 3 and 5 combine the edges differently in the three inputs: at i = 6 the
        // tested value is 1e-40 and the divisor is the level.
        for (std::size_t i = 0; i < count; i += 2) tested[i] = edges[i / 2 % std::size(edges)];
        for (std::size_t i = 0; i < count; i += 3) divisors[i] = edges[i / 3 % std::size(edges)];
        std::vector<float> want = start;
        for (std::size_t i = 0; i < count; i += 5) want[i] = edges[i / 5 % std::size(edges)];
        // The kernel's buffer must be filled before the next loop divides want in place, or the
        // division would be applied twice.
        Fenced<float> got(want);
        // The comparison is strict: at i = 4 the tested value is the level itself, so the element
        // stays undivided, as it does for a NaN.
        for (std::size_t i = 0; i < count; ++i)
            if (tested[i] > kLevel) want[i] /= divisors[i];

        DivideWhereGreater(count, tested.data(), kLevel, divisors.data(), got.data());
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_TRUE(Same(got[i], want[i])) << i << ": " << tested[i] << ", " << divisors[i];
    });
}

}  // namespace
}  // namespace kivaccelerate::test
