#pragma once

#include <kivcore/export.h>
#include <zerizizerid/buffering/audio_buffer.h>

namespace dsp {

/// Delays AudioBuffer blocks by a whole number of frames.
///
/// Call Init(), then Write() and Read() for each block of at most the block size. The first GetDelay()
/// frames read are zeros. Samples come out as they went in, bit for bit, NaNs, infinities and huge values
/// too. Only Init(), SetDelay() and copying allocate.
///
/// The inherited samples are the ring itself; its silence marks stay set whatever it holds.
class ZERIZIZERID_API AudioDelayBuffer : public AudioBuffer {
public:
    /// Starts with a silent ring of `blockSize` + `delay` frames. A block size of 0 counts as 1. It refuses
    /// more than 64 channels, whose silence marks Write() could not tell apart, a block size beyond 2^20
    /// frames or a delay beyond 2^24, and keeps the ring it had.
    void Init(unsigned numChannels, unsigned delay, unsigned blockSize);

    unsigned GetDelay() const { return delay_; }

    /// Starts again from silence. Every call lengthens the ring by `delay` frames. A delay beyond 2^24 frames
    /// is refused.
    void SetDelay(unsigned delay);

    /// Takes in the use size of `src`. Its silent and missing channels go in as zeros.
    void Write(const AudioBuffer& src);

    /// Fills the use size of `dst` and marks all its channels as signal, also when they received zeros.
    void Read(AudioBuffer& dst);

private:
    void Allocate(unsigned numChannels, unsigned delay, unsigned blockSize);

    unsigned delay_ = 0;
    unsigned readPosition_ = 0;
    unsigned writePosition_ = 0;
};

}  // namespace dsp
