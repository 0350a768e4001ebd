#pragma once

/// @file
/// The parts of the built-in ambisonics suite, and what they share. A factory's caller owns the suite.

#include <kivunittesting/check.h>
#include <kivunittesting/test.h>
#include <zerizizerid/ambisonics/detail/signal.h>

#include <string>

namespace dsp::ambi::test {

kivunittesting::TestSuite* createMiscSuite();
kivunittesting::TestSuite* createEncodeDecodeSuite();
kivunittesting::TestSuite* createPannerSuite();

inline constexpr ChannelOrdering kOrderings[] = {FM, SID, ACN};
inline constexpr Normalization kNormalizations[] = {MAX_N, SN3D, N3D};

/// Fails the running case unless the check has `passed`.
void check(bool passed, const std::string& expression, const std::string& label,
           const kivunittesting::LocationInfo& where);

/// Two periods of a sine, coming from the horizon at `azimuth` radians.
VirtualSpeaker sineSource(double azimuth);

/// A field of that format that holds `source`.
AmbisonicsSignal encodedField(ChannelOrdering ordering, Normalization normalization, int order,
                              const VirtualSpeaker& source);

/// A loudspeaker without signal on each point of the design one stronger than `order`.
VirtualSpeakers designSpeakers(int order);

/// Replaces the samples of `out` by the sum of the sources, at the length of the first. Throws
/// std::out_of_range when there is none.
void encodeSources(AmbisonicsSignal& out, const VirtualSpeakers& sources);

/// Gives each loudspeaker its share of the field.
void decodeToSpeakers(const AmbisonicsSignal& field, VirtualSpeakers& speakers);

/// `matrix` times the samples, formed in double precision.
Eigen::MatrixXf mixSamples(const Eigen::MatrixXd& matrix, const AmbisonicsSignal& field);

}  // namespace dsp::ambi::test

/// Checks that `value` is within `tolerance` of `expected`, which NaN is not.
#define AMBI_CHECK_NEAR(value, expected, tolerance, label)                                           \
    ::dsp::ambi::test::check(std::fabs((value) - (expected)) <= (tolerance),                         \
                             "std::fabs((" #value ") - (" #expected ")) <= (" #tolerance ")", label, \
                             {__func__, __FILE__, __LINE__})
