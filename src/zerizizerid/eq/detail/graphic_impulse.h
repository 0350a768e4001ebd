#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/ipp_fft.h>

#include <span>
#include <vector>

namespace dsp::detail {

/// The symmetric impulse of a graphic equaliser: a unit tap plus, for every band, its linear gain less one
/// times the windowed design of its raised-cosine shape. Only construction allocates.
class GraphicImpulse {
public:
    /// Starts flat. `bands` is 10, 20 or 30.
    GraphicImpulse(int halfLength, int bands, int sampleRate);

    void BuildFlatImpulse();

    /// Takes the band out at the gain that it has in the impulse now, and puts it back at `gainDb`.
    void UpdateImpulse(int band, double gainDb);

    /// The centre tap and those on one side of it.
    std::span<const double> Taps() const { return taps_; }

private:
    struct Band {
        std::vector<double> unitTaps;  ///< At a gain of 1. Empty, but with room, until first needed.
        double appliedGain = 1;
    };

    void DesignBand(int band, std::vector<double>& taps);
    void DrawShape(int band);
    void DrawEndBins(double lowerHz, double centreHz, double upperHz);

    double sampleRate_;
    double bandRatio_;
    std::vector<double> taps_;
    std::vector<Band> bands_;
    IppFFT fft_;
    kivaccelerate::AlignedVector<double> re_, im_;
};

}  // namespace dsp::detail
