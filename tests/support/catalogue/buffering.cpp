/*
 * Runs four buffer containers as delays of 100 frames, so that the contract tests can treat them
 * as effects. Each host sizes its container from the format, then for each block writes the input
 * and reads as many frames from further back. Writing has to come first, since a block longer than
 * the delay also needs frames of its own. Three of the hosts put silence into the container on a
 * reset, which supplies the first 100 frames of output.
 */
#include <support/catalogue.h>
#include <zerizizerid/buffering/audio_buffer_shell.h>
#include <zerizizerid/buffering/audio_delay_buffer.h>
#include <zerizizerid/buffering/delay_buffer.h>
#include <zerizizerid/buffering/multi_channel_delay_buffer.h>
#include <zerizizerid/buffering/ring_buffer.h>

namespace dsp::test {
namespace {

// Each host runs its container as a plain delay of this many frames.
constexpr int kDelayFrames = 100;

class AudioDelayHost {
public:
    explicit AudioDelayHost(const Format& format) {
        delay_.Init(format.channels, kDelayFrames, format.maxFrames);
        block_.Init(format.channels);
    }

    void Process(Block& b) {
        // One shell serves both directions, so the write must be done before the shell is assigned
        // the output.
        block_.Assign(b.in, b.frames);
        delay_.Write(block_);
        block_.Assign(b.out, b.frames);
        delay_.Read(block_);
    }

    void Reset() { delay_.SetDelay(kDelayFrames); }
    unsigned GetLatency() const { return delay_.GetDelay(); }

private:
    AudioDelayBuffer delay_;
    AudioBufferShell block_;
};

class HistoryHost {
public:
    explicit HistoryHost(const Format& format) : channels_(format.channels) {
        // The whole block is written before any of it is read, so the delay and a block must fit
        // together: 612 frames where BlockRoom() is 512.
        history_.Init(format.channels, kDelayFrames + format.BlockRoom());
        Reset();
    }

    void Process(Block& b) {
        history_.Write(b.in, b.frames);
        // The offset counts from the oldest frame held. After a reset, a block of 64 makes 164
        // valid frames, so the offset is 0 and the silence is read first.
        history_.Read(b.out, b.frames, history_.GetValidDataSize() - kDelayFrames - b.frames);
    }

    // Without the silence the first offset would be -100, before the start of the data.
    void Reset() {
        float silence[kDelayFrames] = {};
        history_.Reset();
        for (int channel = 0; channel < channels_; ++channel) history_.Write(channel, silence, kDelayFrames);
    }

    int GetLatency() const { return kDelayFrames; }

private:
    int channels_;
    MultiChannelDelayBuffer history_;
};

// One history a channel.
class ChannelHistoryHost {
public:
    explicit ChannelHistoryHost(const Format& format) : histories_(format.channels) {
        for (DelayBuffer& history : histories_) history.Init(kDelayFrames + format.BlockRoom());
        Reset();
    }

    void Process(Block& b) {
        for (int channel = 0; channel < b.channels; ++channel) {
            DelayBuffer& history = histories_[channel];
            history.Write(b.in[channel], b.frames);
            history.Read(b.out[channel], b.frames, history.GetValidDataSize() - kDelayFrames - b.frames);
        }
    }

    void Reset() {
        const float silence[kDelayFrames] = {};
        for (DelayBuffer& history : histories_) {
            history.Reset();
            history.Write(silence, kDelayFrames);
        }
    }

    int GetLatency() const { return kDelayFrames; }

private:
    std::vector<DelayBuffer> histories_;
};

class RingHost {
public:
    explicit RingHost(const Format& format) {
        ring_.Allocate(format.channels, kDelayFrames + format.BlockRoom() + 1);
        Reset();
    }

    void Process(Block& b) {
        ring_.Write(b.in, 0, b.channels, b.frames);
        ring_.Read(b.out, b.channels, b.frames, b.frames);
    }

    void Reset() {
        ring_.Reset();
        // These frames are the delay: had the ring been left empty, Read would return the block
        // just written.
        ring_.FillZeroes(kDelayFrames);
    }

    // Holds between blocks, when the frames left unread are the delay.
    int GetLatency() const { return ring_.CanBeRead(); }

private:
    RingBuffer ring_;
};

// A container holds the frames that its host made room for, and no more: a host with longer blocks splits
// them.
const Limits kSizedByTheHost = {.longBlocks = false};

const std::vector<Waiver> kGivesBackWhatItWasGiven = {
    {Promise::kBadSampleAsZero,
     "a container gives back what it was given: a bad sample comes out once, as it went in, "
     "and leaves nothing behind"}};

// No functions are named here or below: each host has the constructor, Process, Reset and
// GetLatency that Entry looks for by default.
const Catalogued kAudioDelay = Entry<AudioDelayHost>{
    .name = "buffering/AudioDelayBuffer", .limits = kSizedByTheHost, .waived = kGivesBackWhatItWasGiven};
const Catalogued kChannelHistory = Entry<ChannelHistoryHost>{
    .name = "buffering/DelayBuffer", .limits = kSizedByTheHost, .waived = kGivesBackWhatItWasGiven};
const Catalogued kHistory = Entry<HistoryHost>{.name = "buffering/MultiChannelDelayBuffer",
                                               .limits = kSizedByTheHost,
                                               .waived = kGivesBackWhatItWasGiven};
const Catalogued kRing = Entry<RingHost>{
    .name = "buffering/RingBuffer", .limits = kSizedByTheHost, .waived = kGivesBackWhatItWasGiven};

}  // namespace
}  // namespace dsp::test
