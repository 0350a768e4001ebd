#pragma once

/// @file
/// The modified Bessel function of the first kind and order 0, from which Kaiser windows are made.

namespace dsp::detail {

/// By its power series, summed in full, so to a few units of the last place; infinite from about 714 on.
double I0(double x);

/// By a rational approximation up to 20, which is quicker, and by the series beyond.
double BesselI0(double x);

/// I0 by exactly 19 terms of its series. The fixed length is part of the shape of the steepest Kaiser
/// windows, and leaves no step where an adaptive sum would stop a term early.
double FixedSeriesI0(double x);

}  // namespace dsp::detail
