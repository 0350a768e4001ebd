#include <zerizizerid/utils/detail/pieces.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace dsp::detail {
namespace {

using Pieces = std::vector<std::pair<unsigned, unsigned>>;

Pieces PiecesOf(unsigned total, unsigned largest) {
    Pieces pieces;
    ForEachPiece(total, largest,
                 [&](unsigned first, unsigned frames) { pieces.emplace_back(first, frames); });
    return pieces;
}

// Pieces follow each other from the start, each as long as it may be and the last with what is left; an empty
// block is one empty piece, as it was one empty block before there were pieces.
TEST(Pieces, CoverABlockInOrderWithTheLongestPiecesAllowed) {
    const struct {
        unsigned total, largest;
        Pieces pieces;
    } cases[] = {{0, 64, {{0, 0}}},
                 {0, 0, {{0, 0}}},
                 {5, 0, {}},
                 {1, 64, {{0, 1}}},
                 {64, 64, {{0, 64}}},
                 {65, 64, {{0, 64}, {64, 1}}},
                 {7, 3, {{0, 3}, {3, 3}, {6, 1}}},
                 {6, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}}};
    for (const auto& c : cases)
        EXPECT_EQ(PiecesOf(c.total, c.largest), c.pieces) << c.total << " in " << c.largest;
}

// A promise of no frames still leaves room for one, and a processor that takes blocks in pieces then takes
// pieces longer than one frame.
TEST(Pieces, LeaveRoomForAtLeastOneFrame) {
    for (const int promised : {-5, 0, 1, 64, 4096}) {
        EXPECT_GE(UsableMaximum(promised), 1) << promised;
        EXPECT_GE(UsableMaximum(promised), promised);
        EXPECT_GE(PieceRoom(promised), promised);
        EXPECT_GT(PieceRoom(promised), 1) << promised;
    }
    EXPECT_EQ(UsableMaximum(0), 1);
    EXPECT_EQ(UsableMaximum(300), 300);
    EXPECT_EQ(PieceRoom(4096), 4096);
}

}  // namespace
}  // namespace dsp::detail
