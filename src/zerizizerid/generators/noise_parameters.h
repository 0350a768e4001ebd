#pragma once

namespace dsp::noise {

/// The indices of NoiseDSP's parameters, with their units and defaults.
enum Parameter : int {
    kColor = 0,     ///< A Color; pink.
    kRelation = 1,  ///< A Relation; independent.
    kLevel = 2,     ///< dB, from 2 to 40; 36, at which white noise has an RMS of -13.4 dBFS.
    kWidth = 3,     ///< Of the spatial relation, as a delay in microseconds from 0 to 1000; 500.
    kDcOffset = 4,  ///< Percent of full scale; 0.
    kReservedValue = 5,
    kReservedSwitch = 6,
    kOutputMode =
        7,  ///< Exactly kAddToInput adds the noise to the input. Anything else, as at first, replaces it.
    kNumParameters = 8,
};

inline constexpr float kAddToInput = 2;

/// Any other value is silence.
enum Color : int {
    kBrown = 1,
    kPink = 2,
    kWhite = 3,
    kGrey = 4,  ///< Shaped by the inverse of the A-weighting.
};

/// Of channel 1 to all the others, which are equal. Any other value is silence.
enum Relation : int {
    kSpatial = 1,  ///< A source in the centre, and one on each side that reaches the other side later.
    kIndependent = 2,
    kIdentical = 3,
    kOpposite = 4,
};

}  // namespace dsp::noise
