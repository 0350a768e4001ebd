#pragma once

#include <zerizizerid/filters/section_coefficients.h>

namespace dsp::detail {

/// Fills the state-variable values of `section` from its direct form.
///
/// The realisation gives both states about unit gain for white noise. A companion form would be simpler, but
/// its states are so unevenly scaled that a ramp between two settings can diverge.
template <typename T>
void DeriveStateVariableForm(SectionCoefficients<T>& section);

}  // namespace dsp::detail
