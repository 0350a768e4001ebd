/*
 * Turns bits into a mask, lowest first, and back: 0b11010 cut to 4 entries returns as 0b1010 = 10,
 * and entries past the 32nd become false or are ignored.
 */
#include <zerizizerid/utils/bit_field.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace dsp::utils {
namespace {

TEST(BitField, RoundTripsAndStopsAt32Bits) {
    std::vector<bool> mask(9, true);
    FillMaskFromBitField(4, 0b11010, mask);
    EXPECT_EQ(mask, (std::vector{false, true, false, true}));
    EXPECT_EQ(GetBitFieldFromMask(mask), 10u);

    FillMaskFromBitField(40, 0xFFFFFFFF, mask);
    EXPECT_EQ(mask.size(), 40u);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), true), 32);
    EXPECT_EQ(GetBitFieldFromMask(std::vector(40, true)), 0xFFFFFFFF);
}

}  // namespace
}  // namespace dsp::utils
