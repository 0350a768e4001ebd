#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/internal/float_fft.h>
#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/stretch/dezido/detail/formant/envelope_shifter.h>

namespace dsp::stretch::dezido {

/// Moves the formants of a stream and keeps its pitch, in frames that overlap by three quarters.
///
/// Output sample p belongs to input sample p, but is handed out later, in whole hops: nothing before
/// GetFftSize() samples have come in, and from then on the output trails by three to four hops. With a ratio
/// of 1 or an amount of 0 it equals the input up to rounding.
///
/// Call Init(), which alone allocates, then Process() for each block. One thread at a time.
class Formant {
public:
    /// Starts a stream at 8000 Hz or more, in blocks of at most `maxBlock` frames. The settings stay.
    void Init(unsigned channels, float sampleRate, unsigned maxBlock);

    /// Starts a new stream in the same format, as Init() would. What was not handed out is lost.
    void Reset();

    /// May be changed between any two calls, within the documented ranges; the next frame follows.
    FormantSettings& Settings() { return settings_; }
    const FormantSettings& Settings() const { return settings_; }

    /// Takes `inFrames` from in[c] + inOffset, writes all output that is complete to out[c] + outOffset, and
    /// stores its length, at most inFrames + GetHop() - 1, in `*produced`. The two may overlap in any way.
    void Process(const float* const* in, unsigned inFrames, unsigned inOffset, float* const* out,
                 unsigned outOffset, unsigned* produced);

    /// Corrects one interleaved spectrum of GetFftSize() / 2 + 1 bins for each channel, `hop` samples after
    /// the last. It may work in place; bins below 0.8 times the fundamental are not written.
    void ProcessSpectrum(const float* const* spectraIn, unsigned hop, float* const* spectraOut);

    /// The frame length (the smallest power of two that holds 90 ms), and a quarter of it.
    unsigned GetFftSize() const { return static_cast<unsigned>(window_.size()); }
    unsigned GetHop() const { return GetFftSize() / kOverlap; }

private:
    static constexpr unsigned kOverlap = 4;

    unsigned Channels() const { return static_cast<unsigned>(input_.GetNumChannels()); }
    void BuildWindow(int fftSize);
    void AnalyzeFrame(unsigned start);
    void OverlapAddFrame();
    unsigned EmitHop(float* const* out, std::size_t offset);

    FormantSettings settings_;
    FloatFFT fft_;
    EnvelopeShifter shifter_;
    kivaccelerate::AlignedVector<float> window_;
    kivaccelerate::AlignedVector<float> frame_;
    DataTail input_;  ///< From the start of the next frame on.
    DataTail spectra_;
    DataTail overlap_;         ///< The output under the current frame.
    unsigned hopsToSkip_ = 0;  ///< Those that lie before the start of the stream.
};

}  // namespace dsp::stretch::dezido
