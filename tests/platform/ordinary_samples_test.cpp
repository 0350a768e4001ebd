#include <kivaccelerate/utility.h>
#include <platform/kernel_checks.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kivaccelerate::test {
namespace {

using namespace utility;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kAboveLimit = std::nextafter(kOrdinaryLimit, kInfinity);

// The plain loop that the kernels stand for, written without the vector layer's comparison.
bool IsOrdinary(float x) {
    return std::isfinite(x) && std::abs(x) <= kOrdinaryLimit;
}

const float kOrdinaryEdges[] = {
    0, -0.0f, 1e-40f, -1e-40f, std::numeric_limits<float>::min(), kOrdinaryLimit, -kOrdinaryLimit, 1, -1};
const float kBadEdges[] = {
    kNaN, -kNaN, kInfinity, -kInfinity, kAboveLimit, -kAboveLimit, std::numeric_limits<float>::max(), -1e30f};

// One bad sample in each place of every length, so that each lane of each width and of the tail is seen to
// fail; and ordinary extremes everywhere, which must pass.
TEST(OrdinarySamples, FindsABadSampleInAnyPlace) {
    for (const float edge : kOrdinaryEdges) ASSERT_TRUE(IsOrdinary(edge)) << edge;
    for (const float edge : kBadEdges) ASSERT_FALSE(IsOrdinary(edge)) << edge;
    ForEachLength([&](std::size_t count) {
        std::vector<float> x = RandomValues<float>(count, 1);
        for (std::size_t i = 0; i < count; ++i)
            x[i] = i % 2 == 0 ? kOrdinaryEdges[i / 2 % std::size(kOrdinaryEdges)] : x[i];
        Fenced<float> edges(x);
        ASSERT_TRUE(AllOrdinary(count, edges.data()));
        for (std::size_t place = 0; place < count; ++place) {
            const float bad = kBadEdges[place % std::size(kBadEdges)];
            std::vector<float> spoilt = x;
            spoilt[place] = bad;
            Fenced<float> fenced(spoilt);
            ASSERT_FALSE(AllOrdinary(count, fenced.data())) << place << ": " << bad;
        }
    });
}

// Every edge, and a sweep of bit patterns through every exponent, signs and NaN payloads among them.
TEST(OrdinarySamples, TestsTheBitsOfASampleAsItsValue) {
    for (const float edge : kOrdinaryEdges) ASSERT_TRUE(IsOrdinaryBits(edge)) << edge;
    for (const float edge : kBadEdges) ASSERT_FALSE(IsOrdinaryBits(edge)) << edge;
    constexpr std::uint64_t kStride = 251;
    for (std::uint64_t bits = 0; bits < std::uint64_t{1} << 32; bits += kStride) {
        const float x = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        ASSERT_EQ(IsOrdinaryBits(x), IsOrdinary(x)) << std::hex << bits;
    }
}

// Against the plain loop, with every edge strewn among ordinary samples, both into another array and in
// place. The sources are fenced with bad samples, which a copy that runs past the end turns into zeros.
TEST(OrdinarySamples, CopiesWithEachBadSampleAsSilence) {
    std::vector<float> edges(std::begin(kOrdinaryEdges), std::end(kOrdinaryEdges));
    edges.insert(edges.end(), std::begin(kBadEdges), std::end(kBadEdges));
    ForEachLength([&](std::size_t count) {
        std::vector<float> src = RandomValues<float>(count, 1, kOrdinaryLimit);
        for (std::size_t i = 0; i < count; i += 3) src[i] = edges[i / 3 % edges.size()];
        std::vector<float> want(count);
        for (std::size_t i = 0; i < count; ++i) want[i] = IsOrdinary(src[i]) ? src[i] : 0.0f;

        Fenced<float> from(src, kAboveLimit);
        Fenced<float> to(count);
        CopyOrdinary(count, from.data(), to.data());
        Fenced<float> inPlace(src, kAboveLimit);
        CopyOrdinary(count, inPlace.data(), inPlace.data());
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(Same(to[i], want[i]) && Same(from[i], src[i])) << i << ": " << src[i];
            ASSERT_TRUE(Same(inPlace[i], want[i])) << i << ": " << src[i];
        }
    });
}

}  // namespace
}  // namespace kivaccelerate::test
