/*
 * Checks ListAboveOffset against a plain loop that records the index and limit of each value above
 * its bound plus an offset. The loop fills growing vectors, while the kernel writes to Fenced
 * buffers and returns how many entries it listed.
 */
#include <kivaccelerate/utility.h>
#include <platform/kernel_checks.h>

#include <limits>

namespace kivaccelerate::test {
namespace {

using namespace utility;

// The list against a loop over the elements in order, with ties, NaN, infinities, signed zeros and
// subnormals among the values, the bounds and the offsets, and lists from empty to whole.
TEST(Selection, ListsWhatTheLoopInOrderWould) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const double edges[] = {
        0,    -0.0, 4.9e-324, -1e-310, kInfinity, -kInfinity, std::numeric_limits<double>::quiet_NaN(),
        0.25, -0.25};
    ForEachLength([&](std::size_t count) {
        std::vector<double> values = RandomValues<double>(count, 1), bounds = RandomValues<double>(count, 2);
        // The strides 3 and 4 make special values meet ordinary ones as well as each other: at i =
        // 9 the value is -1e-310 and the bound 4.9e-324.
        for (std::size_t i = 0; i < count; i += 3) values[i] = edges[i / 3 % std::size(edges)];
        for (std::size_t i = 1; i < count; i += 4) bounds[i] = edges[i / 4 % std::size(edges)];
        for (const double offset : {0.0, -0.0, 0.3, -2.0, kInfinity, 4.9e-324}) {
            SCOPED_TRACE(offset);
            std::vector<std::size_t> wantIndices;
            std::vector<double> wantLimits;
            for (std::size_t i = 0; i < count; ++i) {
                // The limit is the rounded sum, and that same number must be returned. Infinity
                // plus minus infinity gives NaN, and a comparison with NaN is false, so such an
                // element is not listed.
                const double limit = bounds[i] + offset;
                if (values[i] > limit) {
                    wantIndices.push_back(i);
                    wantLimits.push_back(limit);
                }
            }
            // Room for count entries is enough even when every element is listed.
            Fenced<std::size_t> indices(count);
            Fenced<double> limits(count);
            const std::size_t listed =
                ListAboveOffset(count, values.data(), bounds.data(), offset, indices.data(), limits.data());
            // The lengths are asserted first, since the loop below indexes the expected vectors by
            // the kernel's count.
            ASSERT_EQ(listed, wantIndices.size());
            for (std::size_t k = 0; k < listed; ++k) {
                ASSERT_EQ(indices[k], wantIndices[k]) << k;
                ASSERT_TRUE(Same(limits[k], wantLimits[k])) << k << ": " << wantLimits[k];
            }
        }
    });
}

}  // namespace
}  // namespace kivaccelerate::test
