#pragma once

#include <zerizizerid/filters/section_coefficients.h>

namespace dsp::detail {

/// A second-order section with a0 = 1.
struct DirectForm {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

struct SectionRequest {
    SectionShape shape;
    float sampleRate;
    float frequency;
    float gainDb;
    float bandwidthHz;  ///< Read only by the peaking and notch shapes.
};

/// Writes the direct form of the requested section to `target`, unless a coefficient is not finite.
template <typename T>
void DesignSection(const SectionRequest& request, SectionCoefficients<T>& target);

/// The linear gain at a frequency in cycles per sample.
double Magnitude(const DirectForm& section, double frequency);

}  // namespace dsp::detail
