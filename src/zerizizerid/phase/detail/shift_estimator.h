#pragma once

#include <zerizizerid/phase/detail/cross_spectrum.h>
#include <zerizizerid/phase/detail/geometry.h>
#include <zerizizerid/phase/detail/slope_fit.h>

#include <array>
#include <optional>

namespace dsp::phase {

/// The delay of each channel in samples, while the manual delays are on.
using ManualDelays = std::optional<std::array<double, 2>>;

struct Estimate {
    double shift = 0;    ///< In samples; positive when the first channel leads.
    double balance = 0;  ///< In percent; positive when the second channel is the louder.
};

/// Turns successive frames into a steady estimate of the shift and the balance between their channels.
class ShiftEstimator {
public:
    void Init(const Geometry& geometry);

    /// The frames are lined up by `trackedShift` and `manual` first, which leaves a small shift to measure.
    /// A frame that is silent or not a number changes no state.
    Estimate AnalyzeForShift(const FramePair& frames, double trackedShift, const ManualDelays& manual);

    /// Whether any frame since Init() could be measured.
    bool HasMeasured() const { return hasMeasured_; }

private:
    /// A one-pole smoother of varying weight, followed by a raised-cosine average.
    class Smoother {
    public:
        void Seed(double value);
        double Process(double value, double weight);

    private:
        std::array<double, 15> history_{};
    };

    double TrustIn(double quality);

    CrossSpectrum spectrum_;
    SlopeFit slopeFit_;
    Smoother shift_, balance_;
    double smoothingExponent_ = 0;
    double peakQuality_ = 1;
    bool hasMeasured_ = false;
};

}  // namespace dsp::phase
