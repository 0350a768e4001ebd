#pragma once

#include <span>
#include <vector>

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/iir_state.h>
#include <kivcore/export.h>

namespace dsp {

/// Filters chosen harmonics of a fundamental that moves from frame to frame.
///
/// Each harmonic gets a pair of poles and a pair of zeros. With r the first L samples of that cascade's
/// impulse response, an input sample x adds x * (impulse - r / sum of r) to the output, starting L - 1
/// samples later. This is what the cascade would take away, and not the response of a conventional notch
/// comb.
///
/// Set the sample rate, the interpolation length, the frame count and the harmonics before Process(). Nothing
/// carries over between calls. Process() allocates, and costs 2L - 1 steps of every section for each sample,
/// so it is meant for offline use. One thread at a time.
class ZERIZIZERID_API CombFilter {
public:
    CombFilter();

    /// Refuses a rate beyond 1 Hz to 768 kHz, and keeps its own. Until it has one, Process() adds nothing.
    void SetSampleRate(float sampleRate);

    /// The samples in a frame. The coefficients glide from the previous frame's to its own over that time.
    void SetTVFilterInterpLength(int samples) { interpolationLength_ = samples; }

    /// The frames in one Process() call.
    void SetInterpFrameCount(int frames) { frameCount_ = frames; }

    /// Sets L, which is 10 at first, and rebuilds the work arrays.
    void SetFilterLength(int length);

    /// Rebuilds the work arrays. The size plays no part in the filtering.
    void SetInputFrameSize(int samples);

    /// The multiples of the fundamental to filter. With none, Process() adds nothing.
    void SetHarmonicsToFilter(std::vector<int> harmonics);

    /// Allocate and release the work arrays. A new filter has them; without them Process() adds nothing.
    void Initialize();
    void Deinitialize();

    /// Reads frame count x interpolation length samples of `in[0]`, and adds to 2L - 2 more than that in
    /// `out[0]`, which the caller clears or carries over and which must not overlap the input. `f0` (in Hz)
    /// and the radii of the poles and the zeros hold one value for each frame. A frame with a NaN or an
    /// infinity among its three keeps the filter of the frame before, and a first frame adds nothing. A NaN,
    /// an infinity or a sample beyond 2^20 in magnitude counts as silence.
    void Process(float** in, float** out, std::vector<double> f0, double* poleMagnitude,
                 double* zeroMagnitude);

private:
    void CalcFilterCoeffs(double f0, double poleMagnitude, double zeroMagnitude,
                          std::span<double> sections) const;
    void AddResponse(kivaccelerate::IIRState_Double& cascade, double sample, float* out);

    float sampleRate_ = 0;
    int inputFrameSize_ = 0;
    int filterLength_ = 10;
    int interpolationLength_ = 0;
    int frameCount_ = 0;
    std::vector<int> harmonics_;
    kivaccelerate::AlignedVector<double> impulse_;  ///< Zeros around the current sample.
    kivaccelerate::AlignedVector<double> response_;
};

}  // namespace dsp
