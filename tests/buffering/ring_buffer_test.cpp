/*
 * Tests a multi-channel ring buffer as a first-in, first-out queue. Random writes, zero fills,
 * replacements and reads are mirrored on a plain signal, and the amounts stay within what
 * CanBeRead() and CanBeWritten() report. Further tests cover the ownership of copies and a stream
 * passed between one writing and one reading thread.
 */
#include <zerizizerid/buffering/ring_buffer.h>

#include <gtest/gtest.h>
#include <support/signals.h>

#include <algorithm>
#include <thread>

namespace dsp::test {
namespace {

TEST(RingBuffer, BehavesAsAQueue) {
    constexpr int kSkipped = 2;
    Random random;
    RingBuffer ring;
    for (const int size : {4, 1, 17}) {
        ring.Allocate(2, size);
        Signal queue(2, 0);
        for (int step = 0; step < 2000; ++step) {
            const int held = static_cast<int>(queue.Frames());
            ASSERT_EQ(ring.CanBeRead(), held);
            // One frame of the allocated size stays unused: a ring of 4 holds 3 frames, and a ring
            // of 1 holds none.
            ASSERT_EQ(ring.CanBeWritten(), size - 1 - held);

            const int toWrite = random.Integer(0, size - 1 - held);
            const int toRead = random.Integer(0, held);
            const int toConsume = random.Integer(0, held);
            Signal block = NoiseSignal(2, kSkipped + size, 1, step);
            switch (random.Integer(0, 4)) {
                case 0:
                    // The third argument is a bit mask of channels, 3 for both, while Read() below
                    // takes a channel count. The block's first frames are skipped, so a lost
                    // offset would show.
                    ring.Write(block.Pointers(), kSkipped, 3, toWrite);
                    queue.Append(block.Slice(kSkipped, toWrite));
                    break;
                case 1:
                    ring.FillZeroes(toWrite);
                    queue.Resize(held + toWrite);
                    break;
                case 2:
                    // Overwrites the oldest frames in place without consuming them; mask 1 leaves
                    // channel 1 as it was.
                    ring.Replace(block.Pointers(), kSkipped, 1, toRead);
                    std::copy_n(block[0].begin() + kSkipped, toRead, queue[0].begin());
                    break;
                case 3:
                    // The frames copied and the frames consumed are independent, so a read can
                    // also peek or skip ahead.
                    ring.Read(block.Pointers(), 2, toRead, toConsume);
                    ASSERT_EQ(block.Slice(0, toRead), queue.Slice(0, toRead));
                    queue = queue.Slice(toConsume);
                    break;
                default: ring.AdvanceBy(toConsume); queue = queue.Slice(toConsume);
            }
        }
    }
}

TEST(RingBuffer, CopiesOutliveTheirSource) {
    RingBuffer ring;
    EXPECT_EQ(ring.CanBeWritten(), 0);
    ring.Allocate(1, 8);
    // The temporary signal lives until the end of this statement, which is long enough for the
    // call. Of the frames 0 to 4, the next line drops two, so the copies must start at 2.
    ring.Write(Signal{Ramp(5)}.Pointers(), 0, 1, 5);
    ring.AdvanceBy(2);

    RingBuffer constructed(ring);
    RingBuffer assigned;
    assigned = ring;
    ring.Deallocate();
    EXPECT_EQ(ring.CanBeRead(), 0);
    EXPECT_EQ(ring.CanBeWritten(), 0);

    for (RingBuffer* copy : {&constructed, &assigned}) {
        Signal out(1, 3);
        ASSERT_EQ(copy->CanBeRead(), 3);
        copy->Read(out.Pointers(), 1, 3, 1);
        EXPECT_EQ(out[0], Ramp(3, 2));
        copy->Reset();
        EXPECT_EQ(copy->CanBeWritten(), 7);
    }
}

TEST(RingBuffer, CarriesAStreamFromOneThreadToAnother) {
    constexpr int kFrames = 50000;
    Signal in{Ramp(kFrames)};
    Signal out(1, kFrames);
    RingBuffer ring;
    ring.Allocate(1, 509);

    std::thread producer([&] {
        for (int sent = 0; sent < kFrames;) {
            // The consumer only frees space, so the room seen here cannot shrink before the write.
            // The odd limits of 37 and 53 against a ring of 509 make the blocks wrap at changing
            // places.
            const int frames = std::min({ring.CanBeWritten(), kFrames - sent, 37});
            if (frames == 0) std::this_thread::yield();
            ring.Write(in.Pointers(), sent, 1, frames);
            sent += frames;
        }
    });
    for (int received = 0; received < kFrames;) {
        const int frames = std::min(ring.CanBeRead(), 53);
        if (frames == 0) std::this_thread::yield();
        ring.Read(out.Pointers(received), 1, frames, frames);
        received += frames;
    }
    producer.join();
    // Every frame has a different value, so lost, repeated or reordered frames all break the
    // equality. Using EXPECT_TRUE keeps a failure from printing 50000 samples.
    EXPECT_TRUE(out == in);
}

}  // namespace
}  // namespace dsp::test
