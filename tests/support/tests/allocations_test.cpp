#include <support/allocations.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace dsp::test {
namespace {

TEST(AllocationCounter, SeesPlainAndAlignedBlocksUntilTheyAreFreed) {
    constexpr std::align_val_t kAlignment{256};
    const AllocationCounter counter;
    void* const plain = ::operator new(1000);
    void* const aligned = ::operator new[](2000, kAlignment, std::nothrow);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
    EXPECT_GE(counter.NetBytes(), 3000);

    ::operator delete(plain);
    ::operator delete[](aligned, kAlignment);
    EXPECT_EQ(counter.Count(), 2);
    EXPECT_EQ(counter.NetBytes(), 0);
}

}  // namespace
}  // namespace dsp::test
