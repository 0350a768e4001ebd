/*
 * Designs a windowed-sinc band-pass as the difference of two low-passes and runs samples through
 * it. The design call builds the taps, hands them to the filter state and enables processing. Both
 * processing paths replace bad samples before they reach the history, which a NaN would otherwise
 * spoil.
 */
#include <zerizizerid/filters/fir_filter.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/detail/windowed_sinc.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace dsp {
namespace {

constexpr int kLeastOrder = 2;
constexpr int kMostOrder = 1 << 20;

// For an even order the sinc argument equals 2 * pi * cutoff * (tap - centre). With order 4 and
// cutoff 0.25, tap 3 has position 0.5 and argument pi / 2.
float LowPassTap(double cutoff, int order, std::size_t tap) {
    const int centre = order / 2;
    const double position = (static_cast<double>(tap) - centre) / centre;
    return static_cast<float>(2 * cutoff * detail::Blackman(position) *
                              detail::Sinc(std::numbers::pi * order * cutoff * position));
}

}  // namespace

FIRFilter::~FIRFilter() = default;

void FIRFilter::GenerateFIRCoeffs(double lowerEdge, double upperEdge, int order) {
    if (!std::isfinite(lowerEdge) || !std::isfinite(upperEdge) || order > kMostOrder) return;
    // An order of at least 2 keeps the centre at 1 or more, so LowPassTap() never divides by zero.
    // It also differs from the default order of 0, so the first accepted call always designs.
    const Design design{lowerEdge, upperEdge, std::max(order, kLeastOrder)};
    if (design != design_) {
        std::vector<float> taps(static_cast<std::size_t>(design.order) + 1);
        for (std::size_t tap = 0; tap < taps.size(); ++tap)
            taps[tap] = LowPassTap(upperEdge, design.order, tap) - LowPassTap(lowerEdge, design.order, tap);
        state_ = kivaccelerate::FIRState_Float{taps};
        // Recorded only after the state is built, so a design that throws is not taken for a
        // finished one.
        design_ = design;
    }
    enabled_ = true;
}

float FIRFilter::ProcessOneSample(float sample) {
    return enabled_ ? state_.Process(detail::AdmitSample(sample)) : sample;
}

void FIRFilter::Process(float* samples, int count) {
    // The count is checked before its cast to an unsigned type, where a negative one would become
    // huge.
    if (!enabled_ || count <= 0 || state_.TapCount() == 0) return;
    const kivaccelerate::DenormalGuard guard;
    detail::SilenceBadSamples({samples, static_cast<std::size_t>(count)});
    state_.Process(static_cast<std::size_t>(count), samples, samples);
}

}  // namespace dsp
