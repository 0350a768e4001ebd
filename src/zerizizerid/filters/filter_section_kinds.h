#pragma once

#include <type_traits>

#include <zerizizerid/filters/filter_section.h>

namespace dsp {

/// A filter section of one shape and precision.
///
/// A shelf's frequency and a bell's band edges lie where half of the gain (in dB) is reached, or, for gains
/// beyond +-6 dB, 3 dB short of the full gain.
template <typename T, SectionShape kShape>
class FilterSectionKind : public FilterSectionT<T> {
public:
    FilterSectionKind() {
        this->setFirstOrder(IsFirstOrder(kShape));
        this->setDoublePrecision(std::is_same_v<T, double>);
    }

    void SetupCoefficients(float sampleRate, float frequency, float gain, float q, float, float) override {
        this->Design(kShape, sampleRate, frequency, gain, q);
    }
};

/// First-order shelves. They ignore Q, and take a frequency from half the rate up as 0.499 of the rate.
using fHISHELVE = FilterSectionKind<float, SectionShape::kHighShelf>;
using dHISHELVE = FilterSectionKind<double, SectionShape::kHighShelf>;
using fLOSHELVE = FilterSectionKind<float, SectionShape::kLowShelf>;
using dLOSHELVE = FilterSectionKind<double, SectionShape::kLowShelf>;

/// Second-order Butterworth shelves. They record Q without using it, and limit the frequency likewise, except
/// that dHISHELVE2 goes to just below half the rate. From 0.499 of the rate up, the float ones also take
/// 0.499 wherever single precision would put a pole on or outside the unit circle and 0.499 would not; for
/// gains within 24 dB of 0 that is within about 0.0003 of half the rate. They can be unstable for deep cuts
/// near 30 Hz, and the float low shelf for cuts deeper than about 48 dB a little below half the rate.
using fHISHELVE2 = FilterSectionKind<float, SectionShape::kHighShelf2>;
using dHISHELVE2 = FilterSectionKind<double, SectionShape::kHighShelf2>;
using fLOSHELVE2 = FilterSectionKind<float, SectionShape::kLowShelf2>;
using dLOSHELVE2 = FilterSectionKind<double, SectionShape::kLowShelf2>;

/// A bell whose edges are frequency / Q apart. As fractions of the rate, its frequency is limited to
/// [0.00001, 0.99999] and its width to [0.00001, 0.49999].
using fPARA = FilterSectionKind<float, SectionShape::kPeaking>;
using dPARA = FilterSectionKind<double, SectionShape::kPeaking>;

/// The same bell, limited only in its greatest width, and in a negative one, which it takes as the least.
/// It takes a negative gain to make it a cut.
using fNotch = FilterSectionKind<float, SectionShape::kNotch>;
using dNotch = FilterSectionKind<double, SectionShape::kNotch>;

}  // namespace dsp
