#pragma once

#include <kivcore/export.h>
#include <zerizizerid/framework/dsp_analyzer.h>

namespace dsp {

/// Base of the analysers that read their selection several times.
///
/// It is driven like any DSPAnalyzer: a host that moves its read position by what Analyze() returns
/// is led through every pass. A pass covers the selection and then that pass's latency.
///
/// A derived class that overrides the per-pass Analyze() or GetLatency() keeps the host's form of it
/// visible with a using-declaration.
class ZERIZIZERID_API DSPMultiPassAnalyzer : public DSPAnalyzer {
public:
    /// `numPasses` is at least 1.
    explicit DSPMultiPassAnalyzer(int numPasses);

    /// Stores the selection and moves to its start, but stays in the current pass. Returns true.
    bool SetSelection(long long start, long long length) override;

    /// The latency of the current pass.
    int GetLatency() const override;

    /// Although const, this is the call that closes a finished pass and begins the next, so the host
    /// must make it after every block. Once true it stays true until Start().
    bool IsCompleted() const override;

    float GetProgress() const override;

    /// Returns to the first pass but leaves the position alone: call SetSelection() first.
    void Start(float* result) override;

    /// The block that ends a pass returns the way back to the start of the selection.
    long long Analyze(float** buffers, int numChannels, int numFrames) override;

    void Done() override;

protected:
    /// The frames that `pass`, counted from 0, needs beyond the selection. The base needs none.
    virtual int GetLatency(int pass) const;

    /// Reads one block of `pass` and returns the frames by which the analysis advanced.
    virtual long long Analyze(int pass, float** buffers, int numChannels, int numFrames) = 0;

    /// Called once after each pass, the last included, before the position is rewound.
    virtual void OnPassDone(int pass);

    /// The position in the clip of the first frame of the block being analysed.
    long long GetCurrentPosition() const { return position_; }
    long long GetSelectionStart() const { return selectionStart_; }
    long long GetSelectionLength() const { return selectionLength_; }

private:
    long long PassLength() const { return selectionLength_ + GetLatency(pass_); }
    long long FramesIntoPass() const { return position_ - selectionStart_; }
    bool PassHasEnded() const { return FramesIntoPass() >= PassLength(); }

    long long selectionStart_ = 0;
    long long selectionLength_ = 0;
    mutable long long position_ = 0;
    int numPasses_;
    mutable int pass_ = 0;
};

}  // namespace dsp
