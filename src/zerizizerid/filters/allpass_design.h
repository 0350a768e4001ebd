#pragma once

#include <kivcore/export.h>

namespace dsp {

/// Designs a cascade of second-order all-pass sections whose group delay follows a curve.
///
/// `delay` holds `n` >= 2 delays in samples, evenly spaced from 0 Hz to half the rate. A cascade's mean delay
/// is fixed by its order, so a constant is added to the curve: choose `numSections` large enough that it
/// stays positive. `out` receives 6 * `numSections` values, for an IIRFilter of order 2. Allocates nothing.
ZERIZIZERID_API void DesignAllpassIIR(const float* delay, unsigned n, unsigned numSections, double* out);

}  // namespace dsp
