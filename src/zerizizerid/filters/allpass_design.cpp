#include <zerizizerid/filters/allpass_design.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

#include <kivaccelerate/statistics.h>
#include <zerizizerid/filters/internal/design_math.h>

namespace dsp {
namespace {

/// The share of its peak delay that a section keeps at the edges of its band.
constexpr float kEdgeShare = 0.9f;

/// The constant that gives the curve the area of `sections` sections.
float DelayOffset(const float* delay, unsigned n, unsigned sections, float sectionArea) {
    using detail::kRadiansPerCycle;
    const float spareSections =
        static_cast<float>(sections) - kivaccelerate::utility::Sum(n, delay) / sectionArea;
    return static_cast<float>(spareSections * kRadiansPerCycle / n * sectionArea / kRadiansPerCycle);
}

/// The section whose delay peaks in the middle of the curve's points `first` to `last`.
std::array<double, 6> SectionForBand(unsigned first, unsigned last, float sectionArea) {
    const auto centre = static_cast<float>(std::numbers::pi * static_cast<float>(first + last) / sectionArea);
    const double halfWidth = std::numbers::pi * (last - first) / sectionArea;
    const auto breadth = static_cast<float>((1 - kEdgeShare * std::cos(halfWidth)) / (1 - kEdgeShare));
    const float radius = breadth - std::sqrt(breadth * breadth - 1);
    const float a1 = -2 * radius * std::cos(centre);
    const float a2 = radius * radius;
    return {a2, a1, 1, 1, a1, a2};
}

}  // namespace

void DesignAllpassIIR(const float* delay, unsigned n, unsigned numSections, double* out) {
    if (numSections == 0) return;
    assert(n >= 2);
    const auto sectionArea = static_cast<float>(2 * n - 2);
    const float offset = DelayOffset(delay, n, numSections, sectionArea);
    unsigned last = 0;
    for (unsigned section = 0; section < numSections; ++section) {
        const unsigned first = last;
        for (double area = 0; area < sectionArea && last < n; ++last) area += delay[last] + offset;
        out = std::ranges::copy(SectionForBand(first, last, sectionArea), out).out;
    }
}

}  // namespace dsp
