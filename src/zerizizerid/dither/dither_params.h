#pragma once

#include <cstdint>

namespace dsp {

/// The density of the dither noise. Widths are in steps of the target word, times the dither amount. Any
/// other value adds no noise.
enum class DitherPDF : std::int32_t {
    kKeep = -1,               ///< For Dither::SetDitheringType(): no change.
    kRectangular = 0,         ///< One step wide.
    kTriangular = 1,          ///< Two steps wide.
    kHighPassTriangular = 2,  ///< The difference of successive rectangular values.
    kGaussian = 3,            ///< With a standard deviation of half a step.
    kHighPassGaussian = 4,    ///< The difference of successive Gaussian values.
    kNone = 5,
};

/// The spectrum that error feedback gives the error. The built-in curves, 2 to 10, all move it from the
/// range where the ear is keenest to above about 15 kHz.
enum class DitherShaping : std::int32_t {
    kKeep = -1,  ///< For Dither::SetDitheringType(): no change.
    kNone = 0,
    kFirstOrder = 1,  ///< The previous error is fed back in full, whatever the strength.
    kGentle = 2,      ///< A long slope from 5 kHz up.
    kContouredFlat = 3,
    kContoured = 4,
    kContouredSloping = 5,
    kShelvedLightly = 6,
    kShelvedDeeply = 7,
    kStep = 8,  ///< Flat on both sides of the crossover.
    kSteepStep = 9,
    kContouredGentle = 10,
    kCustom = 11,  ///< The curve of Dither::SetCustomShape(), or kStep without one.
};

enum class DitherAdaptive : std::int32_t {
    kKeep = -1,  ///< For Dither::SetDitheringType(): no change.
    kOff = 0,
    kOn = 1,       ///< Every 512 frames the curve is bent towards what the signal masks.
    kLimited = 2,  ///< The same, at a strength that falls with the dither's level and with the bending.
};

}  // namespace dsp
