/*
 * Designs and runs a Butterworth cascade whose whole state lives in one record owned by the
 * caller. The design fixes the strides and the section count, then hands over to the cutoff
 * setter, which computes target coefficients and either jumps to them or starts a ramp. Processing
 * sends the block through one section after another in place, and moves the ramp only afterwards,
 * so the coefficients are constant within a block.
 */
#include <zerizizerid/filters/iir_cascade.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/filters/internal/section_transform.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

namespace dsp {
namespace {

using detail::BandType;

constexpr int kSlots = IIRCascade::kSlots;
constexpr double kMaxFrequency = 0.49;

BandType WorkingType(const IIRCascade& rec) {
    const auto type = static_cast<BandType>(rec.type);
    return IsValid(type) ? type : BandType::kLowpass;
}

/// The requested order, limited to what the slots can hold.
int WorkingOrder(const IIRCascade& rec) {
    // Needs numeratorStride to be set already, as it divides by it. A stride of 3 gives 80 / 3 =
    // 26, and a stride of 5 gives 16; their 13 and 8 sections take 39 and 40 slots.
    return std::clamp<int>(rec.order, 1, 2 * kSlots / rec.numeratorStride);
}

/// Section `index` of the analog Butterworth low-pass. An odd order ends with its real pole.
void LoadPrototype(IIRCascade& rec, int index, int order) {
    // The transform overwrites both polynomials, so they are built anew for each section.
    std::ranges::fill(rec.analogNumerator, 0.0);
    std::ranges::fill(rec.analogDenominator, 0.0);
    rec.analogNumerator[0] = rec.analogDenominator[0] = 1;
    if (2 * index + 1 == order) {
        rec.analogDenominator[1] = 1;
    } else {
        // For order 2 the angle is 3 pi / 4, which gives s^2 + 1.414 s + 1. The angles lie between
        // pi / 2 and pi, so the middle coefficient is positive and the poles are in the left
        // half-plane.
        const double poleAngle = (2 * index + order + 1) * std::numbers::pi / (2 * order);
        rec.analogDenominator[1] = -2 * std::cos(poleAngle);
        rec.analogDenominator[2] = 1;
    }
}

/// A section that the transform refuses keeps the current coefficients as its target.
void DesignTargets(IIRCascade& rec, double frequency, double upperFrequency) {
    // A bad edge is refused before the transform writes its outputs, so these copies survive as
    // the targets. Just after a design has cleared the record they are all zero, which makes the
    // filter silent.
    std::ranges::copy(rec.numerators, rec.targetNumerators);
    std::ranges::copy(rec.denominators, rec.targetDenominators);
    const detail::Band band{WorkingType(rec), std::min(frequency, kMaxFrequency), upperFrequency};
    const auto length = static_cast<std::size_t>(rec.numeratorStride);
    for (int index = 0; index < rec.sectionCount; ++index) {
        LoadPrototype(rec, index, WorkingOrder(rec));
        detail::TransformSection({rec.analogNumerator, length}, {rec.analogDenominator, length}, band,
                                 rec.targetNumerators + index * rec.numeratorStride,
                                 rec.targetDenominators + index * rec.denominatorStride, rec.work);
    }
}

void JumpToTargets(IIRCascade& rec) {
    // AdvanceRamp() also ends here, so the rounding errors of the added steps do not remain in the
    // final coefficients.
    std::ranges::copy(rec.targetNumerators, rec.numerators);
    std::ranges::copy(rec.targetDenominators, rec.denominators);
    rec.ramp = false;
    rec.rampSamplesLeft = 0;
}

// `samples` must be at least 1. The steps start from the coefficients now in force, so a new ramp
// can replace one under way without a jump. Going from 0.2 to 0.6 over 400 samples adds 0.001 per
// sample, or 0.1 after a block of 100.
void StartRamp(IIRCascade& rec, int samples) {
    for (int i = 0; i < kSlots; ++i) {
        rec.numeratorSteps[i] = (rec.targetNumerators[i] - rec.numerators[i]) / samples;
        rec.denominatorSteps[i] = (rec.targetDenominators[i] - rec.denominators[i]) / samples;
    }
    rec.ramp = true;
    rec.rampSamplesLeft = samples;
}

void AdvanceRamp(IIRCascade& rec, int samples) {
    // A block of 128 with 100 samples left lands on the target instead of passing it.
    if (samples >= rec.rampSamplesLeft) return JumpToTargets(rec);
    for (int i = 0; i < kSlots; ++i) {
        rec.numerators[i] += rec.numeratorSteps[i] * samples;
        rec.denominators[i] += rec.denominatorSteps[i] * samples;
    }
    rec.rampSamplesLeft -= samples;
}

/// One section's share of the record. `a[0]` is a1 and `outputs[0]` is y[n - 1].
struct Section {
    const double* b;
    const double* a;
    double* inputs;
    double* outputs;
};

Section SectionAt(IIRCascade& rec, int index) {
    const int numerator = index * rec.numeratorStride;
    const int denominator = index * rec.denominatorStride;
    return {rec.numerators + numerator, rec.denominators + denominator, rec.inputHistories + numerator,
            rec.outputHistories + denominator};
}

void RunSecondOrder(const Section& section, float* samples, int count, std::ptrdiff_t stride) {
    const double b0 = section.b[0], b1 = section.b[1], b2 = section.b[2];
    const double a1 = section.a[0], a2 = section.a[1];
    // The histories start at inputs[1]; this loop does not use inputs[0].
    double x1 = section.inputs[1], x2 = section.inputs[2];
    double y1 = section.outputs[0], y2 = section.outputs[1];
    for (int i = 0; i < count; ++i) {
        const double x = samples[i * stride];
        const double y = b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2 + b0 * x;
        samples[i * stride] = static_cast<float>(y);
        // The older value moves first, otherwise x1 would be lost. The histories keep the
        // unrounded double, and only the output sample becomes a float.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    section.inputs[1] = x1;
    section.inputs[2] = x2;
    section.outputs[0] = y1;
    section.outputs[1] = y2;
}

/// Four poles close together cannot bear a rounded feedback path, so only the output is rounded.
void RunFourthOrder(const Section& section, float* samples, int count, std::ptrdiff_t stride) {
    std::array<double, 5> x;
    std::array<double, 4> y;
    std::copy_n(section.inputs, x.size(), x.begin());
    std::copy_n(section.outputs, y.size(), y.begin());
    for (int i = 0; i < count; ++i) {
        const double in = samples[i * stride];
        double sum = section.b[0] * in;
        for (std::size_t k = 0; k < y.size(); ++k)
            sum = sum + section.b[k + 1] * x[k + 1] - section.a[k] * y[k];
        samples[i * stride] = static_cast<float>(sum);
        // The right side is built in full from the old values before it is assigned. The new
        // sample goes to x[1], where the next pass reads it as x[n - 1]; the sum does not read
        // x[0].
        x = {in, in, x[1], x[2], x[3]};
        y = {sum, y[0], y[1], y[2]};
    }
    std::ranges::copy(x, section.inputs);
    std::ranges::copy(y, section.outputs);
}

}  // namespace

void DesignIIRCascade(IIRCascade* rec, double frequency, double upperFrequency, int type, int order) {
    *rec = {};
    rec->type = type;
    rec->order = order;
    rec->sectionOrder = HasTwoEdges(WorkingType(*rec)) ? 4 : 2;
    rec->numeratorStride = rec->sectionOrder + 1;
    rec->denominatorStride = rec->sectionOrder;
    // Must follow the strides, on which WorkingOrder() depends. Order 5 gives 3 sections, the last
    // of them with the single real pole.
    rec->sectionCount = (WorkingOrder(*rec) + 1) / 2;
    SetIIRCascadeCutoff(rec, frequency, upperFrequency, false, 0);
}

void SetIIRCascadeCutoff(IIRCascade* rec, double frequency, double upperFrequency, bool ramp,
                         int rampSamples) {
    // Returns before anything changes, so a ramp under way carries on. This holds for a bad
    // upperFrequency even with a type that has no upper edge.
    if (!std::isfinite(frequency) || !std::isfinite(upperFrequency)) return;
    DesignTargets(*rec, frequency, upperFrequency);
    if (ramp && rampSamples >= 1) {
        StartRamp(*rec, rampSamples);
    } else {
        JumpToTargets(*rec);
    }
}

void ProcessIIRCascade(IIRCascade* rec, float* samples, int count, int stride) {
    // A negative count would turn into a huge length in the cast below.
    if (count < 1) return;
    detail::SilenceBadSamples(samples, static_cast<std::size_t>(count), stride);
    detail::ProcessAdmitted(*rec, samples, count, stride);
}

void detail::ProcessAdmitted(IIRCascade& rec, float* samples, int count, int stride) {
    if (count < 1) return;
    const kivaccelerate::DenormalGuard guard;
    for (int index = 0; index < rec.sectionCount; ++index) {
        if (rec.sectionOrder == 2) {
            RunSecondOrder(SectionAt(rec, index), samples, count, stride);
        } else {
            RunFourthOrder(SectionAt(rec, index), samples, count, stride);
        }
    }
    // The step covers the block just filtered, so the first block after StartRamp() still runs on
    // the old coefficients.
    if (rec.ramp) AdvanceRamp(rec, count);
    // A band type that has gone unstable on a ramp leaves no history behind once it overflows a float.
    const auto fitsFloat = [](double value) { return std::abs(value) <= std::numeric_limits<float>::max(); };
    // The comparison is also false for NaN. One bad value clears the histories of the whole
    // cascade, since later sections have already been fed by the failing one.
    if (!std::ranges::all_of(rec.outputHistories, fitsFloat)) {
        std::ranges::fill(rec.inputHistories, 0.0);
        std::ranges::fill(rec.outputHistories, 0.0);
    }
}

}  // namespace dsp
