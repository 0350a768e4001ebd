#include <zerizizerid/utils/detail/additive_random.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace dsp::detail {
namespace {

constexpr int kDraws = 1 << 20;

// The seeds take in 0, which counts as 1, and words that are negative as signed ones, such as the 16-bit
// clock readings of the noise generator.
constexpr unsigned kSeeds[] = {0, 1, 2, 12345, 0x7FFFFFFF, 0x80000000, 0xFFFF8000, 0xFFFFFFFF};

std::vector<int> Draws(unsigned seed, int count) {
    AdditiveRandom random(seed);
    std::vector<int> draws(count);
    for (int& draw : draws) draw = random.Next();
    return draws;
}

#ifdef __GLIBC__
TEST(AdditiveRandom, DrawsWhatTheCLibraryDrawsAfterSrand) {
    for (const unsigned seed : kSeeds) {
        const std::vector<int> draws = Draws(seed, kDraws);
        std::srand(seed);
        int first = -1;
        for (int i = 0; i < kDraws && first < 0; ++i)
            if (std::rand() != draws[i]) first = i;
        EXPECT_EQ(first, -1) << "seed " << seed;
    }
}
#endif

// Read from glibc 2.36, for the platforms whose own rand() differs.
TEST(AdditiveRandom, DrawsKnownValues) {
    const struct {
        unsigned seed;
        int index, value;
    } cases[] = {{1, 0, 1804289383},           {1, 1, 846930886},
                 {1, 2, 1681692777},           {1, 1000, 981914693},
                 {1, kDraws - 1, 423242646},   {0xFFFF8000, 0, 1264161043},
                 {0xFFFF8000, 1000, 47332914}, {0xFFFF8000, kDraws - 1, 425401978},
                 {12345, 0, 383100999},        {12345, kDraws - 1, 917454911}};
    for (const auto& c : cases)
        EXPECT_EQ(Draws(c.seed, c.index + 1).back(), c.value) << c.seed << " " << c.index;
}

TEST(AdditiveRandom, StartsAgainWhenSeededAgain) {
    AdditiveRandom random(7);
    for (int i = 0; i < 100; ++i) random.Next();
    random.Seed(7);
    EXPECT_EQ(random.Next(), Draws(7, 1)[0]);
}

}  // namespace
}  // namespace dsp::detail
