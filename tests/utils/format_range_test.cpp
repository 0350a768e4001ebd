/*
 * Checks which stream formats a FormatRange accepts: its limits on rate, channels and block
 * length, and a further limit on channels times block length. Has judges a whole format, while the
 * other methods judge one or two values or replace a refused one with a fallback or nothing. Both
 * the defaults and the narrower kMaskedFormats are tried on either side of their edges.
 */
#include <zerizizerid/utils/detail/format_range.h>

#include <kivcore/flags.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace dsp::detail {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(FormatRange, HoldsItsEdgesAndNothingBeyond) {
    constexpr FormatRange range{
        .lowestRate = 3438, .highestRate = 192000, .mostChannels = 6, .longestBlock = 4096};
    // A maximum of zero or less is accepted, but a channel count of zero or less is not. NaN fails
    // every ordered comparison, so the rate must be tested for lying inside the range; a test for
    // lying outside would let it through.
    const struct {
        std::int64_t channels;
        double rate;
        std::int64_t maxFrames;
        bool has;
    } cases[] = {{1, 3438, 4096, true},     {6, 192000, 1, true},        {2, 44100, 0, true},
                 {2, 44100, -1, true},      {2, 44100, INT32_MIN, true}, {0, 44100, 512, false},
                 {-1, 44100, 512, false},   {7, 44100, 512, false},      {2, 3437.9, 512, false},
                 {2, 192000.1, 512, false}, {2, 0, 512, false},          {2, -1, 512, false},
                 {2, kNan, 512, false},     {2, kInfinity, 512, false},  {2, -kInfinity, 512, false},
                 {2, 44100, 4097, false},   {2, 44100, INT32_MAX, false}};
    for (const auto& c : cases)
        EXPECT_EQ(range.Has(c.channels, c.rate, c.maxFrames), c.has)
            << c.channels << " channels, " << c.rate << " Hz, " << c.maxFrames << " frames";
}

TEST(FormatRange, BoundsChannelsTimesMaximumRatherThanEither) {
    constexpr FormatRange range{};
    // The product may reach 2^26: 64 x 2^20 and 1024 x 2^16 both hit it exactly, and one more
    // channel or frame exceeds it. The rows with 1025 channels and with 2^20 + 1 frames have small
    // products and fail on their single limits.
    const struct {
        int channels;
        std::int64_t maxFrames;
        bool has;
    } cases[] = {{64, 1 << 20, true},          {65, 1 << 20, false},     {1024, 1 << 16, true},
                 {1024, (1 << 16) + 1, false}, {1024, 0, true},          {1025, 1, false},
                 {1, 1 << 20, true},           {1, (1 << 20) + 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(range.Has(c.channels, 48000, c.maxFrames), c.has) << c.channels << " x " << c.maxFrames;
    // 1024 x 2^20 = 2^30 is over the product limit, so the fallback comes back although each value
    // is allowed by itself.
    EXPECT_EQ(range.MaximumOr(1024, 1 << 20, 0), 0);
    EXPECT_EQ(range.MaximumOr(1024, 512, 0), 512);
    // 128 x 2^20 = 2^27 is too much, while 128 x 2^19 is exactly 2^26.
    EXPECT_TRUE(range.TooManyChannels(128, 1 << 20));
    EXPECT_FALSE(range.TooManyChannels(128, 1 << 19));
    EXPECT_TRUE(range.Fits(0, 1 << 30)) << "no channels fit any maximum";
}

TEST(FormatRange, ComparesUnsignedCountsByValue) {
    constexpr FormatRange range{};
    // Converted to int, this value would be -1 and pass as a maximum, since negative ones are
    // accepted.
    EXPECT_FALSE(range.HasMaximum(0xFFFFFFFFu));
    EXPECT_FALSE(range.HasMaximum(std::numeric_limits<unsigned long long>::max()));
    EXPECT_FALSE(range.HasChannels(0xFFFFFFFFu));
    EXPECT_TRUE(range.HasMaximum(512u));
    EXPECT_TRUE(range.TooManyChannels(0xFFFFFFFFu));
    EXPECT_TRUE(range.TooManyChannels(1025));
    EXPECT_FALSE(range.TooManyChannels(-1)) << "none, not too many";
    // A refused count becomes 0 and is not cut to the highest allowed.
    EXPECT_EQ(range.ChannelsOrNone(0xFFFFFFFFu), 0u);
    EXPECT_EQ(range.ChannelsOrNone(1024), 1024);
    EXPECT_EQ(range.RateOr(kNan, kFallbackRate), kFallbackRate);
    EXPECT_EQ(range.RateOr(48000, kFallbackRate), 48000);
}

// The formats that a processor runs unless its header narrows them, as the hosting guide gives them, and the
// narrower set of those that skip masked channels: each edge is held, and the next value past it is not.
TEST(FormatRange, RunsTheDocumentedFormatsUpToTheirEdges) {
    constexpr FormatRange range{};
    const struct {
        const char* what;
        FormatRange range;
        std::int64_t channels;
        double rate;
        std::int64_t maxFrames;
        // nextafter gives the neighbouring double, so the rate limits are tested to the last bit.
        bool has;
    } cases[] = {{"lowest rate", range, 2, 1, 512, true},
                 {"below it", range, 2, std::nextafter(1.0, 0.0), 512, false},
                 {"highest rate", range, 2, 768000, 512, true},
                 {"above it", range, 2, std::nextafter(768000.0, 1e9), 512, false},
                 {"most channels", range, 1024, 48000, 1, true},
                 {"one more", range, 1025, 48000, 1, false},
                 {"longest block", range, 1, 48000, 1 << 20, true},
                 {"masked, every channel that a mask marks", kMaskedFormats, 64, 48000, 1 << 20, true},
                 {"masked, one more", kMaskedFormats, 65, 48000, 1, false},
                 {"masked, highest rate", kMaskedFormats, 64, 768000, 1, true}};
    for (const auto& c : cases) EXPECT_EQ(c.range.Has(c.channels, c.rate, c.maxFrames), c.has) << c.what;

    // Each masked channel has a bit of its own in a silence mask, and the mask has none to spare.
    using kivcore::utility::ChannelFlags;
    EXPECT_EQ(ChannelFlags::FirstBits(kMaskedFormats.mostChannels), ChannelFlags::All());
    EXPECT_NE(ChannelFlags::FirstBits(kMaskedFormats.mostChannels - 1), ChannelFlags::All());

    // A setter of the channel count alone: the most channels are taken, for any maximum that fits them.
    EXPECT_FALSE(range.TooManyChannels(1024));
    EXPECT_FALSE(range.TooManyChannels(1024, 1 << 16));
    EXPECT_TRUE(range.TooManyChannels(1025, 1));
    // 64 x 2^20 is just 2^26, so masked formats never meet the product limit before one of their
    // single limits.
    EXPECT_FALSE(kMaskedFormats.TooManyChannels(64, 1 << 20));
    EXPECT_TRUE(kMaskedFormats.TooManyChannels(65, 1));
}

TEST(FormatRange, TakesALayoutOnlyOfChannelsThatItRuns) {
    constexpr FormatRange range{.mostChannels = 6};
    for (const std::size_t channels : {0, 1, 6, 7, 1000}) {
        const std::vector<int> layout(channels, 1);
        // A layout comes back whole or empty: 7 channels give 0 entries, not the first 6.
        EXPECT_EQ(range.LayoutOrNone(layout).size(), channels >= 1 && channels <= 6 ? channels : 0)
            << channels;
    }
}

}  // namespace
}  // namespace dsp::detail
