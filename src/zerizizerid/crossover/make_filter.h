#pragma once

#include <kivcore/export.h>

#include <cstdint>

namespace dsp::crossover {

enum FilterType : std::int32_t {
    kFilterTypeLowPass = 0,   ///< Second order; its gain is measured at 0 Hz.
    kFilterTypeBandPass = 1,  ///< Fourth order; its gain is measured at the arithmetic mean of the edges.
    kFilterTypeHighPass = 2,  ///< Second order; its gain is measured at half the sample rate.
};

/// A recursive filter as two monic polynomials in ascending powers of z. With N = `numPoles`:
///
///     y[n] = sum of numerator[N - k] * x[n - k] for k = 0 .. N
///          + sum of feedback[N - k] * y[n - k] for k = 1 .. N
struct Filter {
    double numerator[16];  ///< Entries 0 to `numZeros`.
    double feedback[16];   ///< Entries 0 to `numPoles` - 1: the denominator's coefficients, negated.
    double gain;           ///< Brings two copies in series to unity gain. One copy takes its square root.
    std::int32_t numPoles;
    std::int32_t numZeros;  ///< Always equal to `numPoles`.
};

/// Designs a Butterworth filter by the bilinear transform, and leaves the unused array entries alone.
///
/// `f1` is the cutoff or the lower edge, and `f2` the upper edge of a band-pass. Both are fractions of the
/// sample rate, and the caller keeps them strictly between 0 and 0.5. An unknown type gives a low-pass at
/// 0.1476 of the rate with a `gain` of 1. Allocates nothing, and may run on any thread.
ZERIZIZERID_API void MakeFilter(Filter& filter, FilterType type, double f1, double f2);

}  // namespace dsp::crossover
