#pragma once

#include <kivaccelerate/fft.h>

#include <vector>

namespace dsp::noclip {

/// Bridges a long clipped run with a spectrum that glides from the one before the run to the one after it,
/// on top of a smooth trend through the low-passed signal. Only construction allocates.
class SpectralInterpolator {
public:
    /// True for the powers of two from 4 to 256.
    static bool Accepts(int frameSize);

    explicit SpectralInterpolator(int frameSize);

    /// The samples on each side of a run that are rewritten with it.
    int Margin() const { return 3 * size_ / 4; }

    /// Whether all that the run needs lies in the window.
    bool Fits(int first, int last, int windowLength) const {
        return first >= size_ && last + 5 * size_ / 4 < windowLength;
    }

    void Interpolate(float* window, int first, int last);

private:
    using Values = std::vector<double>;

    struct Spectrum {
        explicit Spectrum(std::size_t bins) : magnitudes(bins), phases(bins) {}
        Values magnitudes, phases;
    };

    /// A level of the low-passed signal, and its rise over the two samples around it.
    struct Anchor {
        double level, rise;
    };

    class Trend;

    void Analyze(const float* frame, Spectrum& spectrum);
    void PlanGlide(const float* before, const float* after, int steps);
    void StartGlide();
    void Glide(double progress);
    double CentreSample(const Spectrum& spectrum);
    Anchor AnchorAt(const float* sample) const;

    int size_;
    std::size_t bins_;
    kivaccelerate::transform::RealFFT<double> fft_;
    Values window_, lowPass_;

    /// What the real part of each bin, with its mirror image, adds to the centre sample.
    Values centreWeights_;

    Values frame_, real_, imaginary_;

    /// Two frames, one sample apart, on each side of the run.
    Spectrum earlyBefore_, lateBefore_, earlyAfter_, lateAfter_;

    Spectrum gliding_;
    Values magnitudeSteps_, phaseStepsBefore_, phaseStepsAfter_;
};

}  // namespace dsp::noclip
