#pragma once

#include <zerizizerid/buffering/ring_buffer.h>
#include <zerizizerid/framework/data_tail.h>

namespace dsp::noclip {

/// A window that slides over a stream in steps of `post` frames, and delays the stream by its own length.
/// Each step emits the `post` frames that follow its first `pre`. Only construction allocates.
class RepairWindow {
public:
    RepairWindow(int channels, int pre, int post);

    int Pre() const { return pre_; }
    int Post() const { return post_; }
    int Length() const { return 2 * (pre_ + post_); }
    float** Channels() { return work_.GetPointer(); }

    /// Starts from silence.
    void Start();

    /// Takes at most `post` frames.
    void Write(float** in, int offset, int frames);

    /// Fills the window, if enough has been written for another step. Bad samples come into it as 0.
    bool Load();

    /// Ends a step. Changes to the `extent` frames after the first `pre` carry over to the next window.
    void Emit(int extent);

    /// Returns false, and reads nothing, if fewer frames are ready.
    bool Read(float** out, int frames);

private:
    int channels_;
    int pre_;
    int post_;
    RingBuffer input_;
    RingBuffer output_;
    DataTail work_;
};

}  // namespace dsp::noclip
