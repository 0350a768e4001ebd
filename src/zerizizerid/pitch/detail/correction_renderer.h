#pragma once

#include <zerizizerid/pitch/detail/channel_queue.h>
#include <zerizizerid/pitch/detail/correction_data.h>
#include <zerizizerid/pitch/detail/ratio_resampler.h>
#include <zerizizerid/pitch/detail/splicer.h>

namespace dsp::pitch {

/// Resamples each block by its ratio, splices the result back into time, and queues it for the host.
class CorrectionRenderer {
public:
    /// The output that the queue holds without growing: five seconds.
    static constexpr int kQueuedBlocks = 200;

    /// What a call renders from, and where it shows the ratio in use.
    struct Context {
        const Clip& clip;
        const BlockTrack& track;
        float& shownRatio;
    };

    /// Planar input, and how far it has been read.
    struct Input {
        const float* const* channels;
        int frames;
        int taken = 0;
    };

    void Initialize(const PassFormat& format, const Clip& clip, int latency);

    /// Frees the buffers; Initialize() must come before any more rendering.
    void Release();

    void ExpectInput(long long frames) { remainingInput_ = frames; }

    /// Makes the output start with the first kHistoryFrames of the coming input, unchanged.
    void Resume() { firstOutput_ = true; }

    /// Renders the blocks of the timeline that `input` completes. With `fitEnd`, all that is left when the
    /// clip's input ends is stretched to its duration, or the output cut back to it where it has run past.
    void RenderTimeline(Input input, const Context& context, bool fitEnd);

    /// Renders the window's positions from `first` up to `end` as far as `input` lasts, and returns the first
    /// one not rendered.
    int RenderWindow(Input& input, const Context& context, int first, int end);

    /// Counts the latency down, then moves queued frames to `out`. Returns the frames written.
    int Deliver(float* const* out, int frames);

    int Countdown() const { return countdown_; }
    int Queued() const { return output_.Fill(); }

private:
    void PassOpeningThrough(const Input& input);
    bool Stage(Input& input);
    bool FitEnd(const Context& context);
    void Stretch(long long inputLeft, long long outputLeft, const Context& context);
    void RenderBlock(long long index, const Context& context);
    void AdvanceBlock(const Clip& clip);

    int blockFrames_ = 0;
    ChannelQueue staging_;
    ChannelQueue output_;
    RatioResampler resampler_;
    Splicer splicer_;

    bool firstOutput_ = false;
    int openingLeft_ = 0;
    int countdown_ = 0;
    long long remainingInput_ = 0;
    long long produced_ = 0;
    long long consumed_ = 0;  ///< Splices included.
    long long origin_ = 0;    ///< The start of the first block rendered, on the timeline.
    long long currentBlock_ = 0;
};

}  // namespace dsp::pitch
