/*
 * Checks that a repaired region sets the handled flag on its counterpart in the found list of the
 * same channel.
 */
#include <gtest/gtest.h>
#include <zerizizerid/declick/internal/region_bookkeeping.h>

namespace dsp::utils {
namespace {

TEST(RegionBookkeeping, MarksOnlyTheFoundTwinOfARepairedRegion) {
    const std::vector<Range> found = {{10, 4}, {20, 4}, {20, 4}, {20, 6}, {30, 4}};
    const struct {
        const char* what;
        Range repaired;
        int marked;
    } cases[] = {
        {"its twin", {30, 4, 1}, 4},
        {"the first of two twins", {20, 4, 1}, 1},
        {"never repaired", {30, 4, 0}, -1},
        {"only the length agrees", {25, 4, 1}, -1},
        {"the first at that start is shorter", {20, 6, 1}, -1},
        {"beyond the list", {40, 4, 1}, -1},
    };
    for (const auto& c : cases) {
        RegionLists lists = {found, found};
        RegionLists want = lists;
        if (c.marked >= 0) want[1][c.marked].handled = 1;
        // The call passes three channels against two lists, so the third has no counterpart and
        // must be ignored.
        MarkFoundAsHandled({{}, {c.repaired}, {c.repaired}}, lists);
        EXPECT_EQ(lists, want) << c.what;
    }
}

}  // namespace
}  // namespace dsp::utils
