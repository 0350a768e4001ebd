#include <zerizizerid/utils/detail/ordinary_input.h>

#include <support/allocations.h>
#include <zerizizerid/framework/data_tail.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace dsp::detail {
namespace {

using test::CountAllocations;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr std::size_t kFrames = 37;

// What a processor must see of one host sample, written without the vector layer.
float Admitted(float x) {
    return std::isfinite(x) && std::abs(x) <= 1048576 ? x : 0.0f;
}

// Two channels of a host's block: ordinary ramps, which a test may spoil.
struct HostBlock {
    explicit HostBlock(std::size_t frames) : left(frames), right(frames) {
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = 0.25f * static_cast<float>(i);
            right[i] = -1048576.0f + static_cast<float>(i);
        }
    }

    void ExpectAdmitted(const float* const* admitted) const {
        for (std::size_t i = 0; i < left.size(); ++i) {
            EXPECT_EQ(admitted[0][i], Admitted(left[i])) << i;
            EXPECT_EQ(admitted[1][i], Admitted(right[i])) << i;
        }
    }

    std::vector<float> left;
    std::vector<float> right;
    float* channels[2] = {left.data(), right.data()};
};

TEST(OrdinaryInput, PassesTheHostsOwnBlockUnlessItHoldsABadSample) {
    OrdinaryInput guard;
    guard.Reserve(2, kFrames);
    HostBlock block(kFrames);
    const float* const* constChannels = block.channels;
    EXPECT_EQ(CountAllocations([&] {
                  EXPECT_EQ(guard.Admit(block.channels, 2, kFrames), block.channels);
                  EXPECT_EQ(guard.Admit(constChannels, 2, kFrames), constChannels);
                  EXPECT_EQ(guard.Admit(std::span<const float>(block.right)).data(), block.right.data());
              }),
              0);

    block.left[3] = kNan;
    block.right[kFrames - 1] = std::nextafter(1048576.0f, kInfinity);
    const HostBlock before = block;
    const float* const* admitted = nullptr;
    EXPECT_EQ(CountAllocations([&] { admitted = guard.Admit(constChannels, 2, kFrames); }), 0);
    EXPECT_NE(admitted, constChannels);
    block.ExpectAdmitted(admitted);
    EXPECT_EQ(block.right, before.right) << "the host's samples are left as they were";
    block.ExpectAdmitted(guard.Admit(block.channels, 2, kFrames));

    const std::span<const float> mono = guard.Admit(std::span<const float>(block.left));
    ASSERT_EQ(mono.size(), kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) EXPECT_EQ(mono[i], Admitted(block.left[i])) << i;
}

TEST(OrdinaryInput, GrowsForALongerBlockOnlyWhenItHoldsABadSample) {
    // Too few channels, too few frames, or both.
    for (const auto& [channels, frames] : {std::pair{1, kFrames}, {2, kFrames}, {1, 3 * kFrames}}) {
        OrdinaryInput guard;
        guard.Reserve(channels, frames);
        HostBlock longer(3 * kFrames);
        EXPECT_EQ(CountAllocations([&] { guard.Admit(longer.channels, 2, 3 * kFrames); }), 0);
        longer.right[2 * kFrames] = -kInfinity;
        longer.left[3 * kFrames - 1] = kNan;
        longer.ExpectAdmitted(guard.Admit(longer.channels, 2, 3 * kFrames));
    }
}

TEST(OrdinaryInput, SilencesBadSamplesInPlace) {
    const std::vector<float> host = {1, kNan, -kNan, kInfinity, -1e30f, 1048576, -0.0f, 1e-40f, -kInfinity};
    std::vector<float> want(host.size());
    std::ranges::transform(host, want.begin(), Admitted);
    const auto same = [&](const std::vector<float>& got) {
        for (std::size_t i = 0; i < host.size(); ++i)
            EXPECT_TRUE(got[i] == want[i] && std::signbit(got[i]) == std::signbit(want[i])) << i;
    };

    std::vector<float> inPlace = host;
    float* channels[] = {inPlace.data()};
    SilenceBadSamples(channels, 1, host.size());
    same(inPlace);

    std::vector<float> out(host.size());
    EXPECT_EQ(AdmitIntoOutput(host, out.data()), out.data());
    same(out);
    EXPECT_EQ(AdmitIntoOutput(want, out.data()), want.data()) << "ordinary input is not copied";
}

// A channel that a mask marks silent is neither read nor written, nor copied: here it has no samples at all.
TEST(OrdinaryInput, LeavesTheChannelsOfAMaskAlone) {
    OrdinaryInput guard;
    guard.Reserve(3, kFrames);
    HostBlock block(kFrames);
    block.right[5] = kNan;
    const float* const channels[] = {block.left.data(), nullptr, block.right.data()};
    const kivcore::utility::ChannelFlags second = 0b010;
    const float* const* admitted = guard.Admit(channels, 3, kFrames, second);
    EXPECT_EQ(admitted[1], nullptr);
    EXPECT_EQ(admitted[2][5], 0);

    float* const inPlace[] = {block.left.data(), nullptr, block.right.data()};
    SilenceBadSamples(inPlace, 3, kFrames, second);
    EXPECT_EQ(block.right[5], 0);
}

// Bit numbers wrap, but a mask has no bit for channel 64: its bad samples are made 0 even where bit 0 marks
// channel 0, while channel 63, the last that a mask can mark, is never read.
TEST(OrdinaryInput, AMaskReachesChannel63AndNoFurther) {
    constexpr std::size_t kChannels = 65;
    HostBlock block(kFrames);
    block.right[5] = kNan;
    std::vector<const float*> channels(kChannels, block.left.data());
    channels[0] = channels[63] = nullptr;
    channels[64] = block.right.data();
    kivcore::utility::ChannelFlags mask;
    mask.Set(0);
    mask.Set(63);
    OrdinaryInput guard;
    guard.Reserve(kChannels, kFrames);
    const float* const* admitted = guard.Admit(channels.data(), kChannels, kFrames, mask);
    EXPECT_EQ(admitted[0], nullptr);
    EXPECT_EQ(admitted[63], nullptr);
    for (std::size_t i = 0; i < kFrames; ++i) EXPECT_EQ(admitted[64][i], Admitted(block.right[i])) << i;

    std::vector<float> last = block.right;
    std::vector<float*> inPlace(kChannels, block.left.data());
    inPlace[0] = inPlace[63] = nullptr;
    inPlace[64] = last.data();
    SilenceBadSamples(inPlace.data(), kChannels, kFrames, mask);
    EXPECT_EQ(last[5], 0);
}

TEST(OrdinaryInput, TakesOneSampleAtATimeInEitherPrecision) {
    for (const float x : {0.5f, -1048576.0f, -0.0f, 1e-40f})
        EXPECT_TRUE(AdmitSample(x) == x && std::signbit(AdmitSample(x)) == std::signbit(x)) << x;
    for (const float x : {kNan, -kInfinity, std::nextafter(1048576.0f, kInfinity)})
        EXPECT_EQ(AdmitSample(x), 0);
    // Tested as a double, not as the float it would round to.
    EXPECT_EQ(AdmitSample(1048576.0000001), 0);
    EXPECT_EQ(AdmitSample(-1048576.0), -1048576.0);

    std::vector<double> doubles = {1, std::nan(""), 1e300, -1048576.0000001, 1048576};
    SilenceBadSamples(std::span(doubles));
    EXPECT_EQ(doubles, (std::vector<double>{1, 0, 0, 0, 1048576}));

    std::vector<float> strided = {kNan, kNan, 3e7f, 3e7f, 1, 1};
    SilenceBadSamples(strided.data(), 3, 2);
    EXPECT_EQ(strided[0], 0);
    EXPECT_TRUE(std::isnan(strided[1])) << "a stride of 2 passes over every other sample";
    EXPECT_EQ(strided[2], 0);
    EXPECT_EQ(strided[3], 3e7f);
}

// Both NaN, or equal with zeros of the same sign.
bool Same(double a, double b) {
    return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}

// A host's samples: an ordinary ramp with one bad sample at `place`.
std::vector<float> Spoilt(std::size_t frames, std::size_t place) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) samples[i] = 0.5f - 0.125f * static_cast<float>(i);
    samples[place] = kNan;
    return samples;
}

// Every sample on the stride is admitted, the first and the last among them and whichever way the stride
// runs, and the samples between are left as they were.
TEST(OrdinaryInput, AdmitsEverySampleOnAStrideAndNoOther) {
    const float bad[] = {kNan, kInfinity, -3e7f};
    for (const int stride : {1, 2, 3, -1, -2}) {
        for (const std::size_t count : {1, 2, 5, 40}) {
            const std::size_t step = static_cast<std::size_t>(std::abs(stride));
            std::vector<float> host((count - 1) * step + 1);
            for (std::size_t j = 0; j < host.size(); ++j)
                host[j] = j % 3 == 1 ? 0.25f * static_cast<float>(j) : bad[j % 7 % 3];
            std::vector<float> got = host;
            float* const first = stride > 0 ? got.data() : got.data() + got.size() - 1;
            SilenceBadSamples(first, count, stride);
            for (std::size_t j = 0; j < host.size(); ++j) {
                const bool onStride = j % step == 0;
                EXPECT_TRUE(Same(got[j], onStride ? Admitted(host[j]) : host[j]))
                    << "stride " << stride << ", " << count << " samples, at " << j << ": " << got[j];
            }
        }
    }
}

// A bad sample at the start, in the middle or at the end of a block, in any channel, is 0 in what each form
// gives the processor, and the ordinary samples around it are what the host gave.
TEST(OrdinaryInput, EveryFormAdmitsTheEdgesOfABlockAndEveryChannel) {
    constexpr std::size_t kChannels = 3;
    for (const std::size_t frames : {1, 2, 37}) {
        for (const std::size_t place : {std::size_t{0}, frames / 2, frames - 1}) {
            SCOPED_TRACE(testing::Message() << frames << " frames, bad at " << place);
            const std::vector<float> host = Spoilt(frames, place);
            const auto expectAdmitted = [&](std::span<const float> got, const char* form) {
                for (std::size_t i = 0; i < frames; ++i)
                    EXPECT_TRUE(Same(got[i], Admitted(host[i]))) << form << " " << i;
            };

            std::vector<double> doubles(host.begin(), host.end());
            SilenceBadSamples(std::span(doubles));
            for (std::size_t i = 0; i < frames; ++i)
                EXPECT_TRUE(Same(doubles[i], Admitted(host[i]))) << "double " << i;

            std::vector<float> out(frames, 7.0f);
            expectAdmitted({AdmitIntoOutput(host, out.data()), frames}, "into output");

            std::vector<std::vector<float>> inPlace(kChannels, host);
            float* channels[kChannels] = {inPlace[0].data(), inPlace[1].data(), inPlace[2].data()};
            SilenceBadSamples(channels, kChannels, frames);
            for (const auto& channel : inPlace) expectAdmitted(channel, "in place");

            // Appended after a tail that the store holds already, from an offset into the host's block.
            constexpr int kOffset = 2;
            constexpr int kTail = 4;
            std::vector<std::vector<float>> sources(kChannels, std::vector<float>(kOffset, kNan));
            const float* from[kChannels];
            for (std::size_t c = 0; c < kChannels; ++c) {
                sources[c].insert(sources[c].end(), host.begin(), host.end());
                from[c] = sources[c].data();
            }
            DataTail store;
            store.SetTailMode(kChannels, 0, static_cast<int>(frames), kTail, true);
            AppendAdmitted(store, from, static_cast<unsigned>(frames), kOffset);
            ASSERT_EQ(store.GetTotal(), kTail + frames);
            for (std::size_t c = 0; c < kChannels; ++c) {
                for (int i = 0; i < kTail; ++i) EXPECT_EQ(store.GetPointer()[c][i], 0) << "tail " << i;
                expectAdmitted({store.GetPointer()[c] + kTail, frames}, "appended");
            }
        }
    }
}

// A converter of one channel that writes two outputs for each input, both the running sum of its input: it
// gives the same for any split, and a bad sample that reaches it spoils every output after it.
struct RunningSumTwice {
    double sum = 0;
    int operator()(const float* in, float* out, int frames) {
        for (int i = 0; i < frames; ++i) {
            sum += in[i];
            out[2 * i] = out[2 * i + 1] = static_cast<float>(sum);
        }
        return 2 * frames;
    }
};

// A block with a bad sample is converted in pieces, which must together write what the whole block with 0
// in its place writes, and nothing beyond it.
TEST(OrdinaryInput, ConvertsABlockWithABadSampleAsTheSameBlockWithZero) {
    for (const int count : {1, 255, 256, 257, 700}) {
        for (const int place : {0, 1, 255, 256, 511, count - 1}) {
            if (place >= count) continue;
            SCOPED_TRACE(testing::Message() << count << " frames, bad at " << place);
            const std::vector<float> spoilt =
                Spoilt(static_cast<std::size_t>(count), static_cast<std::size_t>(place));
            std::vector<float> zeroed = spoilt;
            zeroed[static_cast<std::size_t>(place)] = 0;
            std::vector<float> want(2 * spoilt.size() + 8, -7.0f);
            ASSERT_EQ(RunningSumTwice{}(zeroed.data(), want.data(), count), 2 * count);

            std::vector<float> got(want.size(), -7.0f);
            EXPECT_EQ(ConvertOrdinary(spoilt.data(), got.data(), count, RunningSumTwice{}), 2 * count);
            EXPECT_EQ(got, want);
        }
    }
}

}  // namespace
}  // namespace dsp::detail
