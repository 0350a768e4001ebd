#pragma once

#include <kivcore/export.h>

namespace dsp {

/// Base of the analysers that read a selection of a clip, block by block.
///
/// The host calls SetIOConfig(), SetSelection() and Start(). It then calls Analyze() and asks
/// IsCompleted() after every block, until that returns true, and ends with Done(). One thread at a
/// time.
class ZERIZIZERID_API DSPAnalyzer {
public:
    DSPAnalyzer() = default;
    DSPAnalyzer(const DSPAnalyzer&) = default;
    DSPAnalyzer& operator=(const DSPAnalyzer&) = default;
    virtual ~DSPAnalyzer();

    /// Announces the format; `sampleRate` is in Hz.
    virtual void SetIOConfig(int numChannels, float sampleRate);

    /// Announces the frames to come. Returns false to refuse them; the base accepts anything.
    virtual bool SetSelection(long long start, long long length);

    /// The frames that the analyser needs beyond the end of the selection. The base needs none.
    virtual int GetLatency() const;

    /// The number of frames that Analyze() would like to be given.
    virtual int GetDesiredBlockSize() const = 0;

    virtual bool IsCompleted() const = 0;

    /// How far the whole job has come, in percent.
    virtual float GetProgress() const = 0;

    /// Keeps `result`, whose meaning each analyser defines. An override calls this too.
    virtual void Start(float* result);

    /// Reads one block and returns the frames by which the host moves its read position, which need
    /// not be `numFrames` and may be negative.
    virtual long long Analyze(float** buffers, int numChannels, int numFrames) = 0;

    virtual void Done();

protected:
    /// What Start() was last given; null before.
    float* GetResultPointer() const { return result_; }

private:
    float* result_ = nullptr;
};

}  // namespace dsp
