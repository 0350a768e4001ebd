#pragma once

#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/framework/data_tail.h>

namespace dsp {

/// Runs a processor that needs to see ahead on an ordinary stream, by delaying the stream as much.
///
/// For each block the inner processor gets a window of its look-ahead plus the block, and writes the window's
/// first frames. The look-ahead is added to GetSystemDelay(). `out` may be `in`.
class LookAheadStreamer : public AudioProcessor {
public:
    /// Only borrows `inner`, which must outlive every other call.
    explicit LookAheadStreamer(AudioProcessor* inner) : inner_(inner) {}

    void SetMode(int numChannels, int sampleRate, int maxBlockSize) override;
    void Process(const float* const* in, int numFrames, float* const* out) override;
    void Reset() override;

    /// Clears the history, and with it the audio that was on its way.
    void ChangeBufferSize(int maxBlockSize) override;

private:
    AudioProcessor* inner_;
    DataTail window_;
};

}  // namespace dsp
