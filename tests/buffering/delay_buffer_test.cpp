/*
 * Tests delay buffers that keep the last samples written and read them back from oldest to newest.
 * The single-channel buffer is compared step by step with a plain vector that is trimmed to the
 * same length. The multi-channel variant is tested with worked values for uneven channels, copies
 * and invalid arguments.
 */
#include <zerizizerid/buffering/delay_buffer.h>

#include <gtest/gtest.h>
#include <support/signals.h>
#include <zerizizerid/buffering/multi_channel_delay_buffer.h>

#include <algorithm>

namespace dsp::test {
namespace {

// Puts the two stretches of a possibly wrapped ring in reading order. The second may hold samples
// only if the first does.
Samples Joined(const DelayBuffer::WorkChunks& chunks) {
    EXPECT_TRUE(chunks.firstBegin != chunks.firstEnd || chunks.secondBegin == chunks.secondEnd);
    return Concatenated({{chunks.firstBegin, chunks.firstEnd}, {chunks.secondBegin, chunks.secondEnd}});
}

TEST(DelayBuffer, HoldsTheNewestSamplesOldestFirst) {
    Random random;
    DelayBuffer buffer;
    for (const int size : {8, 0, 1, 13}) {
        buffer.Init(size);
        Samples history;
        for (int step = 0; step < 500; ++step) {
            if (random.Chance(0.1)) {
                buffer.Reset();
                history.clear();
            }
            // Blocks can be up to 2 samples longer than the buffer, in which case only their tail
            // may remain.
            const Samples block = Noise(random.Integer(0, size + 2), 1, step);
            buffer.Write(block.data(), static_cast<int>(block.size()));
            history.insert(history.end(), block.begin(), block.end());
            if (std::ssize(history) > size) history.erase(history.begin(), history.end() - size);
            ASSERT_EQ(buffer.GetValidDataSize(), std::ssize(history));

            // Offsets count from the oldest sample. With 5 samples held, offset 3 and 4 frames,
            // Read() returns 2, and the last two places of the output are zero. Offsets and
            // lengths beyond the end are included.
            const int offset = random.Integer(0, size + 1);
            const int frames = random.Integer(0, size + 1);
            const Samples want = Slice(history, offset, frames);
            Samples got(frames);
            ASSERT_EQ(buffer.Read(got.data(), frames, offset), std::ssize(want));
            ASSERT_EQ(got, Padded(want, frames - want.size()));
            ASSERT_EQ(Joined(buffer.GetWorkChunks(offset)), Slice(history, offset));
        }
    }
}

TEST(MultiChannelDelayBuffer, KeepsChannelsAndCopiesApart) {
    MultiChannelDelayBuffer buffer;
    EXPECT_EQ(buffer.GetValidDataSize(), 0);
    buffer.Init(2, 4);
    Signal in{Ramp(3, 10), Ramp(3, 20)};
    buffer.Write(in.Pointers(), 3);
    // Only channel 1 moves on: 20, 21, 22 followed by 10, 11 overflows the 4 places and drops the
    // 20. Channel 0 still has 3 samples, so a read of 4 ends in a zero there, although it returns
    // 4.
    buffer.Write(1, in[0].data(), 2);

    const MultiChannelDelayBuffer copy = buffer;
    buffer.Reset();
    buffer.Write(in.Pointers(), 1);
    EXPECT_EQ(buffer.GetValidDataSize(), 1);

    Signal out(2, 4);
    EXPECT_EQ(copy.Read(out.Pointers(), 4, 0), 4);
    EXPECT_EQ(out, (Signal{{10, 11, 12, 0}, {21, 22, 10, 11}}));
    EXPECT_EQ(copy.Read(0, out[0].data(), 4, 1), 2);
    EXPECT_EQ(Joined(copy.GetWorkChunks(1).at(1)), (Samples{22, 10, 11}));
}

TEST(MultiChannelDelayBuffer, IgnoresMissingChannelsAndNullArrays) {
    MultiChannelDelayBuffer buffer;
    buffer.Init(1, 4);
    float sample = 1;
    buffer.Write(0, &sample, 1);
    // Channel 0 is the only one, so these indices lie just outside on either side. Neither they
    // nor the null arrays may change the one sample stored.
    for (const int channel : {-1, 1}) {
        buffer.Write(channel, &sample, 1);
        EXPECT_EQ(buffer.Read(channel, &sample, 1, 0), 0);
    }
    buffer.Write(0, nullptr, 1);
    EXPECT_EQ(buffer.Read(0, nullptr, 1, 0), 0);
    EXPECT_EQ(buffer.GetValidDataSize(), 1);
}

}  // namespace
}  // namespace dsp::test
