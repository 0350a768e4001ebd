#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/internal/float_fft.h>
#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/stretch/dezido/detail/transient/reassignment_grid.h>

#include <span>
#include <vector>

namespace dsp::utility {

/// A spectrogram that moves the energy of each bin to the time and frequency where it is concentrated:
/// a steady tone comes out two bins wide and a click two hops long, whatever the window's length.
///
/// Energy is only moved, never lost. The columns add up to the squared magnitudes of the unscaled
/// transforms, bins 0 to `fftSize` / 2, under a Gaussian window whose mean square is 1. A bin stays where
/// it is when it is very weak, or when its correction is implausibly large or reaches past `halfSpan`.
///
/// A column is centred `halfSpan` * `hopSize` + (`windowLength` - 1) / 2 samples before the newest sample
/// of the call that emits it. The input before the first call counts as silence.
///
/// Call Init(), then Process() for each hop. Only Init() and SetWindowWidth() allocate. One thread at a
/// time.
class ReassignedSpectrogram {
public:
    /// Sets up and resets the spectrogram; the window width stays. `fftSize` is a power of two, at least 2
    /// and at least `windowLength`; `hopSize` is at most four windows. `halfSpan` is how many hops energy
    /// may move either way.
    void Init(int numChannels, unsigned windowLength, unsigned fftSize, unsigned hopSize, unsigned halfSpan);

    /// The distance from its centre at which the window has fallen to 1/e, as a fraction of its length;
    /// above 0, and 0.16 by default. It may be set at any time and holds from the next frame.
    void SetWindowWidth(float width);

    /// Forgets all input.
    void Reset();

    /// Takes `hopSize` samples from input[channel] + `inputOffset`, and writes the `fftSize` / 2 + 1
    /// energies of one column to output[channel] + `outputOffset`. Each is 0 or at least 1e-25. Input
    /// whose energy overflows a float spoils only the columns that its frames can reach.
    void Process(const float* const* input, float** output, int inputOffset, unsigned outputOffset);

private:
    using Samples = kivaccelerate::AlignedVector<float>;

    /// What the spread of the window means for the corrections.
    struct Scales {
        /// From the derivative spectrum's part in phase with the spectrum, to hops.
        float hopsPerUnit = 0;

        /// The reciprocals of the largest corrections that are trusted in full.
        float perBin = 0;
        float perHop = 0;
    };

    void BuildWindows();
    void BuildDerivedWindows(std::span<const double> window);
    void Transform(const float* frame, const Samples& window, Samples& spectrum);
    void EstimateCorrections();
    void Reassign(ReassignmentGrid& grid) const;

    unsigned windowLength_ = 0;
    unsigned fftSize_ = 0;
    unsigned hopSize_ = 0;
    unsigned halfSpan_ = 0;
    float width_ = 0.16f;
    Samples window_, derivWindow_;
    Scales scales_;

    DataTail inputRing_;
    std::vector<ReassignmentGrid> grids_;

    FloatFFT fft_;
    DataTail frames_;
    Samples windowed_, spectrum_, derivSpectrum_;

    /// For each bin of the frame in hand: its energy, and how far from the bin's own cell that lies.
    Samples energy_, hopShift_, binShift_;
};

}  // namespace dsp::utility
