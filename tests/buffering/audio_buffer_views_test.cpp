/*
 * Tests buffers that own no samples but look into others: sub-buffers, single-channel views and
 * shells around a caller's arrays, and also the delay line built for such buffers. The main
 * concern is that an operation on a view changes its window of the parent and leaves the rest as
 * heard before, though silence marks are kept per channel and not per frame. A randomised test
 * nests views and compares the whole root with a model, and the fixture tests then isolate single
 * rules on a parent with known contents.
 */
#include <buffering/buffer_model.h>
#include <gtest/gtest.h>
#include <support/signals.h>
#include <zerizizerid/buffering/audio_buffer_channel.h>
#include <zerizizerid/buffering/audio_buffer_shell.h>
#include <zerizizerid/buffering/audio_delay_buffer.h>
#include <zerizizerid/buffering/audio_sub_buffer.h>

namespace dsp::test {
namespace {

using kivcore::utility::ChannelFlags;

constexpr unsigned kChannels = 3;
constexpr unsigned kFrames = 16;

/// Where a view lies in the buffer at the root.
struct Window {
    unsigned firstChannel = 0;
    unsigned firstFrame = 0;
};

/// Assigns `view` to a random part of `parent`, often to its whole length, and returns the offset.
unsigned ViewSomeOf(AudioBuffer& parent, AudioSubBuffer& view, Random& random) {
    const bool whole = random.Chance(0.4);
    const unsigned offset = whole ? 0 : random.Integer(0, parent.GetBufferSize() - 1);
    view.Init(random.Integer(1, parent.GetNumChannels()));
    view.Assign(parent, offset);
    if (!whole) view.SetUseSize(random.Integer(1, view.GetBufferSize()));
    return offset;
}

// Builds the expected root by pasting the view's expected result into a copy of the root's earlier
// contents. Comparing the whole root afterwards also catches changes outside the window, including
// channels that lose a silence mark and let old samples through.
void ExpectOperationStaysInWindow(const AudioBuffer& root, AudioBuffer& view, Window window, Random& random) {
    std::vector<Samples> want = Heard(root);
    const std::vector<Samples> before = Heard(view);
    const std::vector<Samples> after = ApplyRandomOperation(view, random);
    ASSERT_EQ(Heard(view), after);

    for (unsigned c = 0; c < after.size(); ++c) {
        const auto inRoot = want[window.firstChannel + c].begin() + window.firstFrame;
        // Confirms that the window bookkeeping and the view agree on the position before the
        // expectation is written there.
        ASSERT_TRUE(std::equal(before[c].begin(), before[c].end(), inRoot));
        std::ranges::copy(after[c], inRoot);
    }
    ASSERT_EQ(Heard(root), want);
}

TEST(AudioBufferViews, ChangeTheirWindowOfTheParentAndNothingElse) {
    Random random;
    // An ASSERT in the helper only leaves the helper, so the loop has to look for failures itself.
    for (int trial = 0; trial < 6000 && !HasFailure(); ++trial) {
        SCOPED_TRACE(trial);
        AudioBuffer root(kChannels, kFrames);
        Scramble(root, random);

        AudioSubBuffer subBuffers[3];
        AudioBufferChannel channelViews[3];
        AudioBuffer* view = &root;
        Window window;
        // Counting down gives one to three nested views, each with an unused object of its own, as
        // the outer ones must stay in place for the inner ones. Offsets add up: a view at frame 3
        // of a view at frame 2 starts at frame 5 of the root.
        for (int level = random.Integer(0, 2); level >= 0; --level) {
            if (random.Chance(0.6)) {
                window.firstFrame += ViewSomeOf(*view, subBuffers[level], random);
                view = &subBuffers[level];
            } else {
                const unsigned channel = random.Integer(0, view->GetNumChannels() - 1);
                channelViews[level].Assign(*view, channel);
                window.firstChannel += channel;
                view = &channelViews[level];
            }
        }
        ExpectOperationStaysInWindow(root, *view, window, random);
    }
}

// Channel c of the parent holds the constant c + 1, so a sample value tells which channel it came
// from. The view is set to two channels, one fewer than the parent, and each test assigns it.
class ViewTest : public testing::Test {
protected:
    ViewTest() {
        for (unsigned c = 0; c < kChannels; ++c) std::fill_n(parent[c], kFrames, c + 1.0f);
        view.Init(2);
    }

    AudioBuffer parent{kChannels, kFrames};
    AudioSubBuffer view;
};

TEST_F(ViewTest, SubBufferStaysWithinTheParent) {
    parent.SetUseSize(8);
    view.Assign(parent, 10);
    // Offset 10 lies past the 8 frames in use, so the view starts empty. It may still grow into
    // the parent's capacity, up to 16 - 10 = 6 frames.
    EXPECT_EQ(view.GetBufferSize(), 0u);
    view.SetUseSize(2);
    view.SetUseSize(100);
    EXPECT_EQ(view.GetBufferSize(), 6u);

    // Shifting by the 6 frames that remain leaves no capacity, and the channel pointers stay at
    // frame 10.
    view.ShiftOffset(6);
    EXPECT_EQ(view.GetCapacity(), 0u);
    EXPECT_EQ(view[1], parent[1] + 10);

    AudioBuffer mono(1, kFrames);
    // A parent with fewer channels than the view is refused, and the view keeps its former
    // pointers.
    view.Assign(mono, 0);
    EXPECT_EQ(view[0], parent[0] + 10);
}

TEST_F(ViewTest, SubBufferPassesSilenceOnOnlyWhileItCoversTheParent) {
    parent.SetUseSize(8);
    view.Assign(parent, 0);
    view.SetUseSize(4);
    // The view covers 4 of 8 frames. A mark on the parent would silence the other 4 as well, so
    // the view keeps the silence to itself.
    view.Zero();
    EXPECT_TRUE(view.IsZero());
    EXPECT_EQ(Heard(parent)[0], Constant(8, 1));

    view.Assign(parent, 4);
    view.SetUseSize(8);
    view.Zero();
    EXPECT_EQ(Heard(parent)[0], Constant(8, 1)) << "as long as the parent, but shifted";

    view.Assign(parent, 0);
    // The mask replaces the marks of the view's channels: channel 1 becomes audible and channel 0
    // silent. Channel 2 of the parent lies outside the view and is untouched.
    view.SetChannelsNonZero(0b10);
    EXPECT_EQ(parent.GetChannelZeroMask(), ~ChannelFlags(0b110));
    view.SetChannelsNonZero({});
    EXPECT_EQ(parent.GetChannelZeroMask(), ~ChannelFlags(0b100));
}

TEST_F(ViewTest, EmptySubBufferLeavesASilentParentReadingZeros) {
    parent.SetChannelsZero(ChannelFlags::All());
    view.Assign(parent, kFrames);
    // The parent's memory still holds 1, 2 and 3 behind its marks. A view without frames must not
    // clear those marks, or the old samples would be heard.
    view.SetNonZero();
    EXPECT_EQ(Heard(parent), std::vector(kChannels, Silence(kFrames)));
}

TEST_F(ViewTest, ChannelViewTakesMasksInTheParentsNumbering) {
    AudioBufferChannel channel;
    channel.Assign(parent, 1);
    // Masks count the parent's channels, so bit 0 means parent channel 0, whereas an index passed
    // to the view, as in IsChannelZero(0), means the viewed channel 1.
    channel.SetChannelsZero(0b001);
    EXPECT_TRUE(parent.IsChannelZero(0));
    EXPECT_FALSE(channel.IsChannelZero(0));
    EXPECT_EQ(channel.GetChannelZeroMask(), parent.GetChannelZeroMask());
    EXPECT_EQ(Heard(AudioBuffer(channel)), std::vector<Samples>{Constant(kFrames, 2)});

    channel.SetChannelsNonZero(0b001);
    EXPECT_FALSE(parent.IsChannelZero(0));
}

TEST_F(ViewTest, CopyOfAChannelViewOutlastsItsSourcesAssignment) {
    AudioBufferChannel channel;
    channel.Assign(parent, 2);
    const AudioBufferChannel copy(channel);

    // One past the last channel detaches the view: it reads as silent, even after SetNonZero(),
    // and has no samples. The copy keeps its own link to the parent.
    channel.Assign(parent, kChannels);
    channel.SetNonZero();
    EXPECT_TRUE(channel.IsZero());
    EXPECT_EQ(channel[0], nullptr);
    EXPECT_EQ(copy[0], parent[2]);

    channel.Assign(parent, 0);
    EXPECT_EQ(Heard(channel), std::vector<Samples>{Constant(kFrames, 1)});
}

TEST_F(ViewTest, ShellWorksOnTheCallersArrays) {
    Signal host{Ramp(kFrames), Ramp(kFrames)};
    AudioBufferShell shell;
    shell.Init(2);
    // This mark must not outlive Assign(). Otherwise the mix would treat the second host array as
    // silence and yield a constant 2 instead of the ramp raised by 2.
    shell.SetChannelZero(1);
    shell.Assign(host.Pointers(), kFrames);
    shell.Mix(parent);
    EXPECT_EQ(host, (Signal{Ramp(kFrames, 1), Ramp(kFrames, 2)}));
}

// Every pass streams 100 random blocks and compares the whole output with the delayed input. The
// passes run with delays 5, 0, 16 and 37, each set at the end of the one before, and with rings of
// 21, 21, 37 and 74 frames, as SetDelay() adds the new delay to the ring.
TEST(AudioDelayBuffer, DelaysBlocksOfAnySizeExactly) {
    constexpr unsigned kMaxBlock = 16;
    Random random;
    AudioDelayBuffer delay;
    delay.Init(2, 5, kMaxBlock);
    unsigned ringFrames = 5 + kMaxBlock;
    for (const unsigned nextDelay : {0u, 16u, 37u, 1u}) {
        ASSERT_EQ(delay.GetBufferSize(), ringFrames);
        // Input and output start afresh in each pass, so nothing written before SetDelay() may
        // come out after it.
        Signal in(2, 0);
        Signal out(kChannels, 0);
        for (int block = 0; block < 100; ++block) {
            AudioBuffer src(random.Integer(1, 2), random.Integer(1, kMaxBlock));
            AudioBuffer dst(kChannels, src.GetBufferSize());
            // Writing comes before reading; with a delay of 0 the block must come straight back.
            delay.Write(Scramble(src, random));
            Scramble(dst, random).SetChannelZero(2);
            delay.Read(dst);

            std::vector<Samples> written = Heard(src);
            // A mono block counts as silence in the second channel of the delay.
            written.resize(2, Silence(src.GetBufferSize()));
            in.Append(Signal(written));
            out.Append(Signal(Heard(dst)));
        }
        EXPECT_EQ(out, (Signal{Delayed(in[0], delay.GetDelay()), Delayed(in[1], delay.GetDelay()),
                               Silence(in.Frames())}));

        delay.SetDelay(nextDelay);
        ringFrames += nextDelay;
    }
}

// Delays of up to 2^24 frames are taken and longer ones refused, by Init() and SetDelay() alike; a refused
// one leaves the delay and the ring as they were.
TEST(AudioDelayBuffer, TakesDelaysUpTo2To24Frames) {
    constexpr unsigned kLongest = 1u << 24;
    AudioDelayBuffer delay;
    delay.Init(1, 3, 4);
    delay.Init(1, kLongest + 1, 4);
    EXPECT_EQ(delay.GetDelay(), 3u);
    EXPECT_EQ(delay.GetBufferSize(), 7u);
    delay.SetDelay(kLongest + 1);
    EXPECT_EQ(delay.GetDelay(), 3u);
    EXPECT_EQ(delay.GetBufferSize(), 7u);
    delay.SetDelay(kLongest);
    // SetDelay() adds to the ring of 7 frames, while the Init() below sizes it anew as delay plus
    // block, which gives 4 extra frames instead of 7.
    EXPECT_EQ(delay.GetDelay(), kLongest);
    EXPECT_EQ(delay.GetBufferSize(), kLongest + 7);
    delay.Init(1, kLongest, 4);
    EXPECT_EQ(delay.GetDelay(), kLongest);
    EXPECT_EQ(delay.GetBufferSize(), kLongest + 4);
}

}  // namespace
}  // namespace dsp::test
