#pragma once

#include <kivcore/export.h>
#include <kivcore/ref_counted.h>

#include <boost/core/noncopyable.hpp>

namespace dsp {

/// Base of the real-time block processors, and home of the signal utilities they share.
///
/// Call SetMode(), then Process() for each block; Reset() may come at any time. A block longer than
/// the configured maximum sets the processor up again for that length, which allocates and commonly
/// clears its history. One thread at a time, but the static utilities are safe on any.
class ZERIZIZERID_API AudioProcessor : public kivcore::utility::RefCountedObject, private boost::noncopyable {
public:
    /// The `normMode` values of the window functions. Any other value acts as kUnitMean.
    static constexpr int kUnitRms = 0;
    static constexpr int kUnitMean = 1;
    static constexpr int kUnscaled = 2;

    /// Everything starts at 0.
    AudioProcessor();
    ~AudioProcessor() override;

    /// Stores the format; a maximum below 1 counts as 1. An override first refuses a format that it cannot
    /// run, by returning at once so that the processor keeps the one it had; it then calls this and sizes its
    /// own state for GetMaxBlockSize().
    virtual void SetMode(int numChannels, int sampleRate, int maxBlockSize);

    /// Grows the processor when the block is too long, and touches no sample. An override calls this
    /// first, and says whether `out` may equal `in`.
    virtual void Process(const float* const* in, int numFrames, float* const* out);

    /// Clears the history without freeing memory.
    virtual void Reset();

    /// Runs SetMode() again with a new maximum block size.
    virtual void ChangeBufferSize(int maxBlockSize);

    int GetMaxBlockSize() const { return maxBlockSize_; }
    int GetNumChannels() const { return numChannels_; }
    int GetSamplingRate() const { return samplingRate_; }

    /// The frames by which the output lags the input. Set by the derived processor.
    int GetSystemDelay() const { return systemDelay_; }
    void SetSystemDelay(int frames) { systemDelay_ = frames; }

    /// The future frames that the processor needs to see. Set by the derived processor.
    int GetLookAhead() const { return lookAhead_; }
    void SetLookAhead(int frames) { lookAhead_ = frames; }

    /// Writes `n` points of a Hann window raised to `power`. They sit at (k + 0.5) / n of the period,
    /// so the window is symmetric and does not reach 0.
    static void HanningWindow(float* w, int n, int normMode, float power);

    /// Multiplies `w` by an `n`-point Kaiser window. It is the window that `normMode` normalises, not
    /// the product. A window of one point is 1.
    static void ApplyKaiserWindow(float* w, int n, double beta, int normMode);
    static void ApplyKaiserWindow(double* w, int n, double beta, int normMode);

    /// Writes a Kaiser-Bessel-derived window, whose halves are power complementary. Meant for an even
    /// `n`: the middle point of an odd length is not written.
    static void KBDWindow(float* w, int n, float alpha);

    /// 20 log10(amplitude), or -400 for anything below 1e-20.
    static float Amp2DB(float amplitude);

    /// 10^(db / 20).
    static float DB2Amp(float db);

    /// The coefficient a of the smoother y += a * (x - y) that has the given time constant when it is
    /// updated `rate` times a second. A time of 0 gives 1.
    static float TimeToIirA(float timeSeconds, float rate);

    /// The index of the first largest of x[first] to x[last], both included; `first` when `last` is
    /// not above it.
    static int FindMax(const float* x, int first, int last);

    /// 0 up to `lo`, 1 from `hi` on, and a straight line between. Crossed limits give a step at `lo`.
    static float SoftDecision(float x, float lo, float hi);

private:
    int maxBlockSize_ = 0;
    int numChannels_ = 0;
    int samplingRate_ = 0;
    int systemDelay_ = 0;
    int lookAhead_ = 0;
};

}  // namespace dsp
