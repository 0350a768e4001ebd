#pragma once

#include <kivcore/export.h>

namespace dsp {

/// Base of the processes that turn a selection of a clip into new audio, block by block.
///
/// The host calls SetIOConfig(), SetSelection() and Start(), then Process() for each block, then
/// Flush() and Done(), and may start again for another selection. One thread at a time.
class ZERIZIZERID_API DSPProcess {
public:
    DSPProcess() = default;
    DSPProcess(const DSPProcess&) = default;
    DSPProcess& operator=(const DSPProcess&) = default;
    virtual ~DSPProcess();

    /// Announces the frames to come. Returns false to refuse them; the base accepts anything.
    virtual bool SetSelection(long long start, long long length);

    /// Announces the format; `sampleRate` is in Hz.
    virtual void SetIOConfig(int numChannels, float sampleRate);

    virtual void Start();

    /// `in` and `out` hold one pointer for each channel, borrowed for the call.
    virtual void Process(float** in, float** out, int numChannels, int numFrames) = 0;

    /// Writes up to `numFrames` frames still held and returns how many. The base writes none.
    virtual int Flush(float** buffers, int numChannels, int numFrames);

    virtual void Done();

    /// The frames by which the output lags the input, known after Start(). The base has none.
    virtual int GetLatency() const;

    /// Tells the process, between two blocks, that the host has edited its parameter record.
    virtual void ParameterChanged();
};

}  // namespace dsp
