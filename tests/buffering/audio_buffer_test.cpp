/*
 * Tests the owning sample buffer, in which a channel can be marked silent while its memory still
 * holds old samples. Most checks therefore compare what Heard() returns, zeros for a marked
 * channel, instead of raw memory. Random operations are held against the model in buffer_model.h,
 * and fixed cases pin down the marks, the reuse and growth of storage, and the independence of
 * copies.
 */
#include <zerizizerid/buffering/audio_buffer.h>

#include <buffering/buffer_model.h>
#include <gtest/gtest.h>
#include <support/allocations.h>

#include <cstdint>

namespace dsp::test {
namespace {

using kivcore::utility::ChannelFlags;

TEST(AudioBuffer, OperationsNeverExposeStaleSamples) {
    Random random;
    for (int trial = 0; trial < 2000; ++trial) {
        AudioBuffer buffer(random.Integer(1, 4), random.Integer(1, 40));
        Scramble(buffer, random);
        // The steps run on the same buffer, so a later operation also meets the marks and leftover
        // samples of the earlier ones.
        for (int step = 0; step < 3; ++step) {
            const std::vector<Samples> want = ApplyRandomOperation(buffer, random);
            ASSERT_EQ(Heard(buffer), want) << "trial " << trial;
        }
    }
}

// Bits of channels that do not exist read as silent, hence the inverted masks. Clearing the
// samples with ZeroBuffers(), scaling by zero and zeroing 7 of 8 frames set no mark; zeroing 8 of
// 8 does, so only bit 1 joins.
TEST(AudioBuffer, MarksSilenceOnlyWhenTheWholeUseSizeIsZeroed) {
    AudioBuffer buffer(3, 8);
    EXPECT_EQ(buffer.GetChannelZeroMask(), ~ChannelFlags(0b111));
    buffer.ZeroBuffers();
    buffer *= 0.0f;
    buffer.ZeroChannel(0, 7);
    buffer.ZeroChannel(1, 8);
    EXPECT_EQ(buffer.GetChannelZeroMask(), ~ChannelFlags(0b101));

    AudioBuffer mono(1, 8);
    mono.ZeroBuffers();
    // The source has zeroed but unmarked samples, so channel 0 becomes unmarked, while channels 1
    // and 2, which the source lacks, are marked silent.
    buffer.CopyFrom(mono);
    EXPECT_EQ(buffer.GetChannelZeroMask(), ~ChannelFlags(0b001));
    buffer.CopyFromScale(mono, 0.0f);
    EXPECT_EQ(buffer.GetChannelZeroMask(), ChannelFlags::All());
    buffer.SetChannelsNonZero(0b110);
    EXPECT_EQ(buffer.GetChannelZeroMask(), ~ChannelFlags(0b110));
}

TEST(AudioBuffer, ChannelsFrom64UpShareMarks) {
    AudioBuffer buffer(65, 4);
    buffer.SetChannelZero(0);
    // Channel 64 answers with the mark of channel 0.
    EXPECT_TRUE(buffer.IsChannelZero(64));
    EXPECT_FALSE(buffer.IsZero());

    Random random;
    AudioBuffer src(65, 4);
    Scramble(src, random).SetNonZero();
    Scramble(buffer, random).SetChannelsZero(ChannelFlags::All());
    // The target is silent throughout but full of old samples, so mixing has to give the source
    // alone, in channel 64 too.
    buffer.Mix(src);
    EXPECT_EQ(Heard(buffer), Heard(src));
}

TEST(AudioBuffer, WithoutFramesHasNoChannels) {
    AudioBuffer buffer(2, 0);
    buffer.SetNonZero();
    buffer.SetUseSize(16);
    EXPECT_TRUE(buffer.IsZero());
    EXPECT_EQ(buffer.GetBufferSize(), 0u);
    EXPECT_EQ(buffer[0], nullptr);
    EXPECT_EQ(AudioBuffer(buffer).GetNumChannels(), 0u);
}

TEST(AudioBuffer, ReusedStorageHoldsAlignedDisjointChannelsUpToTheCapacity) {
    AudioBuffer buffer(2, 887);
    float** const table = buffer.GetFloatBuffers();
    const struct {
        // The capacity follows from the existing storage and the channel count, not from the
        // frames asked for: 7 channels get 237 frames each whether 3 or 100 are requested.
        unsigned channels, frames, wantCapacity;
    } shapes[] = {{1, 960, 1796}, {7, 3, 237}, {7, 100, 237}, {2, 887, 887}};
    for (const auto& shape : shapes) {
        EXPECT_EQ(CountAllocations([&] { buffer.Init(shape.channels, shape.frames); }), 0);
        ASSERT_EQ(buffer.GetFloatBuffers(), table);
        ASSERT_EQ(buffer.GetBufferSize(), shape.frames);
        ASSERT_EQ(buffer.GetCapacity(), shape.wantCapacity);

        // Every channel is filled before the first is checked, so that an overlap shows as a
        // channel overwritten by a later one.
        for (unsigned c = 0; c < shape.channels; ++c) std::fill_n(buffer[c], shape.wantCapacity, c + 1.0f);
        for (unsigned c = 0; c < shape.channels; ++c) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer[c]) % 64, 0u);
            EXPECT_EQ(std::count(buffer[c], buffer[c] + shape.wantCapacity, c + 1.0f), shape.wantCapacity);
        }
        EXPECT_EQ(buffer[shape.channels], nullptr);
    }
    EXPECT_EQ(buffer.GetBuffersAsFloats(5), (std::vector{buffer[0] + 5, buffer[1] + 5}));
    EXPECT_EQ(buffer.GetBuffersAsVoid(-1), (std::vector<void*>{buffer[0] - 1, buffer[1] - 1}));
}

TEST(AudioBuffer, GrowsWithItsContentsUnlessItIsEmpty) {
    Random random;
    AudioBuffer buffer(3, 10);
    Scramble(buffer, random).SetChannelZero(1);
    const std::vector<Samples> before = Heard(buffer);

    buffer.SetUseSize(1000);
    EXPECT_EQ(buffer.GetBufferSize(), 1000u);
    // Back to the old length before comparing, since Heard() covers the whole use size and would
    // include the added frames.
    buffer.SetUseSize(10);
    EXPECT_EQ(Heard(buffer), before);

    buffer.SetUseSize(0);
    // From a use size of 0 the buffer does not grow: the request for 2000 stops at the 1000 frames
    // it already has.
    buffer.SetUseSize(2000);
    EXPECT_EQ(buffer.GetBufferSize(), 1000u);
}

TEST(AudioBuffer, CopiesOwnTheirSamples) {
    Random random;
    AudioBuffer source(3, 10);
    Scramble(source, random).SetChannelZero(1);
    const std::vector<Samples> before = Heard(source);

    const AudioBuffer constructed(source);
    AudioBuffer assigned(5, 3);
    // The target starts with another shape and with silent marks, neither of which may survive the
    // assignment.
    assigned.Zero();
    assigned = source;
    source.ZeroBuffers();
    EXPECT_EQ(Heard(constructed), before);
    EXPECT_EQ(Heard(assigned), before);
}

}  // namespace
}  // namespace dsp::test
