#pragma once

#include <kivaccelerate/mrf_state.h>
#include <kivcore/export.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <vector>

namespace dsp {

class ResampleInt;

namespace detail {
/// ResampleInt::Process() for the library's processors that run the resampler as a stage of their own: their
/// signal, admitted already, is resampled as it is, however loud.
void ProcessAdmitted(ResampleInt& resampler, const float* const* in, int numFrames, float* const* out);
}  // namespace detail

/// Changes the sample rate of every channel by whole factors, with a Kaiser-windowed sinc whose cut-off is
/// the Nyquist frequency of the lower rate.
///
/// Call SetOptions() and SetMode() in either order, then Process() for each block; only the first two
/// allocate. GetSystemDelay() is numTaps / 2 - 1, counted at the upsampled rate. One thread at a time.
class ZERIZIZERID_API ResampleInt : public AudioProcessor {
public:
    /// Designs the filter and forgets the history. The factors and `numTaps` are at least 1, and `numTaps` is
    /// best even. A call that repeats the stored values does nothing; they start as 1, 1, 2 and 0.
    void SetOptions(int upFactor, int downFactor, int numTaps, float kaiserBeta);

    /// With the channel count and rate unchanged this only resets, and does not store `maxBlockSize`. It runs
    /// 1 Hz to 768 kHz, 1 to 1024 channels and maxima up to 2^21 frames (2^27 samples over all channels), and
    /// refuses any other format, keeping the one it had.
    void SetMode(int numChannels, int sampleRate, int maxBlockSize) override;

    /// Writes (numFrames / down) * up samples per channel, for a block of any length. The last
    /// numFrames % down samples of each call are ignored. A null `out` means in place, in arrays that have
    /// room for the output. Does nothing until a filter has been designed. A NaN, an infinity or a sample
    /// beyond 2^20 in magnitude counts as silence.
    void Process(const float* const* in, int numFrames, float* const* out) override;

    void Reset() override;

private:
    friend void detail::ProcessAdmitted(ResampleInt&, const float* const*, int, float* const*);

    struct Options {
        int upFactor = 1;
        int downFactor = 1;
        int numTaps = 2;
        float kaiserBeta = 0;

        bool operator==(const Options&) const = default;
    };

    void DesignTaps();
    void CommitTaps();

    Options options_;
    std::vector<float> taps_;
    std::vector<kivaccelerate::MRFState_Float> filters_;
    detail::OrdinaryInput ordinary_;
};

}  // namespace dsp
