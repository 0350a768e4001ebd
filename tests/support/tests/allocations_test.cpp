/*
 * Calls the allocation operators directly, to check what AllocationCounter counts and which
 * requests are refused.
 */
#include <support/allocations.h>

#include <gtest/gtest.h>

#include <cstddef>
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
    // At least the 1000 + 2000 bytes asked for; the counter may report more.
    EXPECT_GE(counter.NetBytes(), 3000);

    ::operator delete(plain);
    ::operator delete[](aligned, kAlignment);
    // Freeing brings the net bytes back to 0 but does not lower the count of allocations.
    EXPECT_EQ(counter.Count(), 2);
    EXPECT_EQ(counter.NetBytes(), 0);
}

// A processor that asks for memory without bound fails its test, not the machine.
TEST(AllocationCounter, RefusesABlockOfMoreThanFourGibibytes) {
    // 5 GiB; the shift is done in std::size_t, as it would overflow an int.
    constexpr std::size_t kTooMany = std::size_t{5} << 30;
    EXPECT_THROW(static_cast<void>(::operator new(kTooMany)), std::bad_alloc);
    EXPECT_EQ(::operator new[](kTooMany, std::align_val_t{64}, std::nothrow), nullptr);
}

}  // namespace
}  // namespace dsp::test
