#pragma once

namespace dsp {

/// One equaliser-style shape of a target response, drawn in decibels over the logarithm of frequency.
/// See FIR::BuildFreqResp().
struct NodeFR {
    /// The values of `type`. Any other value adds nothing.
    enum Type : int { kBand = 0, kLowPass = 1, kHighPass = 2, kLowShelf = 3, kHighShelf = 4 };

    /// Centre of a band, corner of a slope or midpoint of a shelf, in Hz.
    float frequency = 1000;

    /// Factor on the gain of bands and shelves, which the default therefore silences. Slopes ignore it.
    float weight = 0;

    /// Larger is narrower. In natural-log frequency a band reaches 1 / width to each side, and the transition
    /// of the other types width^-1.5.
    float width = 1;

    /// In dB for bands and shelves. For slopes a factor on the attenuation: 1 gives -3 dB at the corner.
    float gain = 1;

    /// From -1 (minimum phase) through 0 (linear) to +1 (maximum). Only FIR::DesignFIRMixedPhase() reads it.
    float phaseMix = 0;

    int type = kBand;
};

static_assert(sizeof(NodeFR) == 24);

}  // namespace dsp
