#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>

#include <vector>

namespace dsp {

/// A linear-phase low-pass, band-pass or band-stop filter for one channel, designed by frequency sampling.
///
/// Call the setters, then Initialize(), then Process() for each block; a setter changes the sound only at the
/// next Initialize(). Cutoffs are fractions of the sample rate, clamped to [0, 0.5]. The upper edge lands a
/// few bins of the design grid below its cutoff, which matters for short filters. The range 0 to 0.5, which
/// is the default, passes everything with no delay, even when inverted.
///
/// Initialize() allocates, and so does a block that is longer than 8192 frames and any before it. One
/// thread at a time.
class ZERIZIZERID_API FFTFilt {
public:
    /// Sets the length to the largest odd number of taps up to `order`; the default length is 2048. Below
    /// 3 the filter passes everything.
    void SetFilterOrder(int order);

    void SetLowPassCutoff(double cutoff);

    /// With `invert` the band is stopped and the rest passed.
    void SetBandPassCutoffs(double low, double high, bool invert);

    /// The attenuation in dB that the window is designed for; 120 by default.
    void SetNoiseFloor(double dB) { noiseFloor_ = dB; }

    /// Designs the taps and clears the history.
    void Initialize();

    /// Has no effect on the filter: Process() goes on with the last design.
    void Deinitialize() {}

    /// The delay in samples: half the length, or 0 once a design passes everything.
    int GetLatency() const { return latency_; }

    /// Filters one block and returns its length; `out` may be `in`.
    int Process(float* in, float* out, int frames);

private:
    void GrowBuffers(std::size_t frames);

    int filterLength_ = 2048;
    int latency_ = 0;
    double lowCutoff_ = 0.0;
    double highCutoff_ = 0.5;
    bool invertBands_ = false;
    double noiseFloor_ = 120.0;

    std::vector<double> taps_ = {1.0};
    std::vector<double> overlap_;
    kivaccelerate::AlignedVector<double> input_, output_, work_;
};

}  // namespace dsp
