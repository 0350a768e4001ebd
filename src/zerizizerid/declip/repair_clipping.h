#pragma once

#include <kivcore/export.h>
#include <zerizizerid/declip/noclipping.h>
#include <zerizizerid/framework/dsp_process.h>

#include <memory>

namespace dsp::noclip {

/// Rebuilds the clipped runs that its record lists in `toRepair`.
///
/// Each run is replaced by an interpolated curve, whose spectrum is then held near that of the audio before
/// it. The output is scaled by the record's gain, to make room for the new peaks, and may then be limited.
///
/// Call SetSelection() and Start(), then Process() over the selection and the latency, then Done(), and read
/// the `handled` flags in GetParam(). A region stays unhandled if it is empty, starts within the fill-in
/// margin of the selection's start, or is too long for the window; up to 200 samples always fit. A second
/// Start() does not repair the handled regions again.
///
/// Process() allocates only after a change of `fillInMargin`. One thread at a time.
class ZERIZIZERID_API RepairClipping : public DSPProcess {
public:
    /// The `pre` and `post` to construct it with: 320 frames each.
    static void GetPrePostRoll(long long& pre, long long& post);

    /// Works on a copy of the record. It emits `post` frames at a time, at least 1, from a window that holds
    /// `pre` frames before them and `pre` + `post` after them.
    RepairClipping(const NOCLIPPING* param, int pre, int post);

    /// Takes over the stream. `source` may afterwards only be destroyed.
    RepairClipping(RepairClipping& source);
    RepairClipping& operator=(const RepairClipping&) = delete;
    ~RepairClipping() override;

    /// The channel count and `fftLength` are fixed at construction, and the arrays must keep their sizes. A
    /// new gain or rate takes effect at the next Start().
    NOCLIPPING* GetParam() { return &param_; }

    /// `start` is the position of the first frame that Process() will be given.
    bool SetSelection(long long start, long long length) override;

    void Start() override;

    /// Takes blocks of any size, with the record's channels whatever `numChannels` says. `out` may be `in`.
    void Process(float** in, float** out, int numChannels, int numFrames) override;

    /// Flags the found regions that were repaired.
    void Done() override;

    /// In frames: 2 (`pre` + `post`), and 20 ms more with the limiter.
    int GetLatency() const override;

protected:
    /// Repairs the regions that are due in the current window. Returns how many frames, counted from the
    /// first that is emitted, may have changed; at least `count`.
    virtual int Repair(int count);

    /// Rebuilds samples `first` to `last` of one channel of the window.
    virtual void DoInterpolation(float** buffers, int channel, int first, int last, int lengthMinusOne);

    virtual void UpdateParameter();

private:
    struct Stages;

    void Deliver(float** out, int offset, int frames);
    int PrepareFillIn();
    int RepairChannel(int channel, int margin);
    bool TakesSpectralInterpolation(int first, int last) const;
    bool Fits(long long first, long long last, int reach) const;
    void DoPolyNomialInterpolation(float** buffers, int channel, int first, int last, int lengthMinusOne);
    void DoFFTInterpolation(float** buffers, int channel, int first, int last, int lengthMinusOne);

    NOCLIPPING param_;
    float gain_ = 1;

    /// Of the first frame that the current window emits.
    long long position_ = 0;

    std::unique_ptr<Stages> stages_;
};

}  // namespace dsp::noclip
