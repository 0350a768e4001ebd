#pragma once

#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/framework/data_tail.h>

#include <vector>

namespace dsp {

class SimplePDRLimiter;

/// Runs a limiter that needs to see ahead on an ordinary stream, by delaying the stream as much.
///
/// For each block the limiter gets a window of its look-ahead plus the block, and writes the window's
/// first frames. The look-ahead is added to GetSystemDelay(). `out` may be `in`. Unlike other block
/// processors it does not grow: a block longer than the maximum, or than 64 frames where that is more,
/// is taken in pieces of that size, and gives what the same stream in such blocks gives.
class LookAheadStreamer : public AudioProcessor {
public:
    /// Only borrows `inner`, which must outlive every other call.
    explicit LookAheadStreamer(SimplePDRLimiter* inner) : inner_(inner) {}

    /// Takes a format only where the inner processor does, and otherwise keeps the one it had.
    void SetMode(int numChannels, int sampleRate, int maxBlockSize) override;
    void Process(const float* const* in, int numFrames, float* const* out) override;
    void Reset() override;

    /// Clears the history, and with it the audio that was on its way.
    void ChangeBufferSize(int maxBlockSize) override;

private:
    void ProcessPiece(const float* const* in, unsigned first, unsigned frames, float* const* out);

    SimplePDRLimiter* inner_;
    DataTail window_;
    std::vector<float*> pieceOut_;
};

}  // namespace dsp
