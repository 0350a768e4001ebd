/*
 * Checks that subnormals are flushed while guards nest and that the control register is restored
 * afterwards, and that a growing vector keeps its alignment.
 */
#include <gtest/gtest.h>
#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/denormal_guard.h>

#include <cstdint>
#include <limits>

namespace kivaccelerate {
namespace {

bool FlushesSubnormals() {
    // Volatile makes the halving happen at run time, under the current mode; half the smallest
    // normal float is subnormal, so it reads as zero only when flushed.
    volatile float value = std::numeric_limits<float>::min();
    value = value / 2;
    return value == 0;
}

TEST(DenormalGuard, FlushesUntilTheOutermostGuardEnds) {
    const unsigned hostMode = _mm_getcsr();
    {
        const DenormalGuard outer;
        { const DenormalGuard inner; }
        EXPECT_TRUE(FlushesSubnormals());
    }
    EXPECT_EQ(_mm_getcsr(), hostMode);
    EXPECT_FALSE(FlushesSubnormals());
}

TEST(AlignedVector, StaysAlignedAsItGrows) {
    AlignedVector<float> values;
    // Growing one element at a time forces reallocations, and the address is checked after each
    // step.
    for (int i = 0; i < 300; ++i) {
        values.push_back(0);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % kAlignmentBytes, 0u);
    }
}

}  // namespace
}  // namespace kivaccelerate
