/*
 * Filters one channel through a first- or second-order section, by the sample or by the block,
 * while its coefficients glide towards a target. Design() writes a new setting to target_ and has
 * SetupRamp() work out a per-sample step from current_; ProcessSample() then filters with current_
 * and moves it one step on. A block that starts with no ramp running takes a separate route with
 * fixed coefficients. The public calls turn bad samples into 0 first, whereas the detail functions
 * expect that to be done already. history_ holds different quantities in the direct and
 * state-variable forms, so switching between them must clear it.
 */
#include <zerizizerid/filters/filter_section.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/filters/detail/section_design.h>
#include <zerizizerid/filters/detail/section_forms.h>
#include <zerizizerid/filters/detail/state_variable_form.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/rounding.h>

namespace dsp {
namespace {

// Kept apart from the state-variable values so that SetupRamp() can test just the form in use for
// movement.
template <typename T, typename Set = SectionCoefficients<T>>
constexpr std::array kDirectValues{&Set::b0, &Set::b1, &Set::b2, &Set::a1, &Set::a2};

template <typename T, typename Set = SectionCoefficients<T>>
constexpr std::array kStateVariableValues{&Set::A11, &Set::A12, &Set::A21, &Set::A22, &Set::B1,
                                          &Set::B2,  &Set::C1,  &Set::C2,  &Set::D};

/// Calls `visit` with a pointer to each member of a coefficient set.
template <typename T, typename Visitor>
void ForEachValue(Visitor visit) {
    const auto visitAll = [&](auto... values) { (visit(values), ...); };
    std::apply(visitAll, kDirectValues<T>);
    std::apply(visitAll, kStateVariableValues<T>);
}

/// Whether a value of the history can still give a float output; an unstable section's grows until it cannot.
template <typename T>
bool FitsFloat(T value) {
    // A NaN compares false here, so it counts as not fitting and gets the history cleared too.
    return std::abs(value) <= std::numeric_limits<float>::max();
}

}  // namespace

void FilterSection::Setup(float sampleRate, float frequency, float gain, float q, float reserved1,
                          float reserved2) {
    SetupCoefficients(sampleRate, frequency, gain, q, reserved1, reserved2);
    ClearState();
    // Reads the recorded gain, not the argument, so after a refused setting the earlier gain
    // decides.
    enabled_ = parameters_.gainDb != 0;
}

void FilterSection::setSmoothingTime(float seconds) {
    smoothingSeconds_ = seconds;
    // At 48000 Hz, 0.5 s gives 24000 samples. Zero or negative seconds make SetupRamp() jump
    // straight to the target. A ramp already running keeps its length.
    rampSamples_ = SaturatingCast<std::int32_t>(parameters_.sampleRate * seconds);
}

void FilterSection::setStateVariable(bool on) {
    if (on == stateVariable_) return;
    // x1 and x2 are past inputs in the direct form but the two states in the other, so neither
    // form can go on from the other's history.
    ClearState();
    stateVariable_ = on;
    // The target's state-variable values are derived only while that form is on, so they have to
    // be filled in now.
    if (on) SetupRamp();
}

template <typename T>
void FilterSectionT<T>::ClearState() {
    history_.Clear();
}

template <typename T>
void FilterSectionT<T>::enable() {
    if (!enabled_) {
        // Default coefficients pass the input unchanged, which makes the ramp a fade from dry to
        // filtered. An already enabled section skips this, as the reset would make it jump.
        current_ = {};
        SetupRamp();
    }
    enabled_ = true;
}

template <typename T>
float FilterSectionT<T>::processOneSample(float x) {
    // The flag is tested before admission so that a disabled section hands back even a NaN
    // untouched.
    return enabled_ ? detail::ProcessSampleAdmitted(*this, detail::AdmitSample(x)) : x;
}

template <typename T>
float detail::ProcessSampleAdmitted(FilterSectionT<T>& section, float x) {
    return section.enabled_ ? static_cast<float>(section.ProcessSample(x)) : x;
}

template <typename T>
double FilterSectionT<T>::dprocessOneSample(double x) {
    return enabled_ ? detail::ProcessSampleAdmitted(*this, detail::AdmitSample(x)) : x;
}

template <typename T>
double detail::ProcessSampleAdmitted(FilterSectionT<T>& section, double x) {
    // A float section narrows the sample only when enabled; bypassed, the double comes back in
    // full precision.
    return section.enabled_ ? section.ProcessSample(static_cast<T>(x)) : x;
}

template <typename T>
void FilterSectionT<T>::processInplace(float* samples, int count) {
    if (count > 0) ProcessBlock<true>(samples, count);
}

template <typename T>
void detail::ProcessAdmitted(FilterSectionT<T>& section, float* samples, int count) {
    if (count > 0) section.template ProcessBlock<false>(samples, count);
}

template <typename T>
void FilterSectionT<T>::dprocessInplace(double* samples, int count) {
    ProcessBlock<true>(samples, count);
}

template <typename T>
template <bool kAdmit, typename Sample>
void FilterSectionT<T>::ProcessBlock(Sample* samples, int count) {
    if (!enabled_) return;
    // Where each sample also changes precision, the test no longer hides behind the recurrence and the loop
    // takes half as long again, so such a block is admitted in a pass of its own first.
    constexpr bool kAdmitInLoop = kAdmit && std::is_same_v<Sample, T>;
    // The count is checked before the cast because a negative one would become a huge span size.
    if (kAdmit && !kAdmitInLoop && count > 0)
        detail::SilenceBadSamples(std::span{samples, static_cast<std::size_t>(count)});
    const kivaccelerate::DenormalGuard guard;
    // Decided once per block: if 10 ramp samples remain in a block of 512, the other 502 also go
    // through the single-sample path.
    if (!IsRamping()) return ProcessSteadyBlock<kAdmitInLoop>(samples, count);
    for (int i = 0; i < count; ++i) {
        const Sample x = kAdmitInLoop ? detail::AdmitSample(samples[i]) : samples[i];
        samples[i] = detail::ProcessSampleAdmitted(*this, x);
    }
}

template <typename T>
float FilterSectionT<T>::computeResponse(float frequency, float scale) const {
    if (!enabled_) return scale;
    // The direct form describes the response whichever form is running, and target_ makes the
    // result independent of ramp progress. 11025 Hz at a rate of 44100 is passed on as 0.25 cycles
    // per sample.
    const detail::DirectForm section{target_.b0, target_.b1, target_.b2, target_.a1, target_.a2};
    return static_cast<float>(detail::Magnitude(section, frequency / parameters_.sampleRate) * scale);
}

template <typename T>
void FilterSectionT<T>::ConvertCoefficientsToStateVariableForm() {
    detail::DeriveStateVariableForm(target_);
}

template <typename T>
void FilterSectionT<T>::CopyCoefficients(FilterSection& source) {
    // The cast yields null for a section of the other precision, whose coefficient types do not
    // match.
    const auto* twin = dynamic_cast<const FilterSectionT*>(&source);
    if (twin == nullptr) return;
    current_ = twin->current_;
    // The step and the remaining count travel with current_, so a ramp under way continues from
    // the same point.
    increments_ = twin->increments_;
    target_ = twin->target_;
    rampSamples_ = twin->rampSamples_;
    rampSamplesLeft_ = twin->rampSamplesLeft_;
    enabled_ = twin->enabled_;
    ClearState();
}

template <typename T>
void FilterSectionT<T>::SetupRamp() {
    // Must come before the differences are taken, since they read the target's state-variable
    // values.
    if (stateVariable_) ConvertCoefficientsToStateVariableForm();
    // Also keeps a zero length out of the division below.
    if (rampSamples_ <= 0) return TerminateRamp();

    const T length = static_cast<float>(rampSamples_);
    // A b0 going from 1 to 0.5 over 1000 samples gets a step of -0.0005.
    ForEachValue<T>([&](auto value) { increments_.*value = (target_.*value - current_.*value) / length; });
    const auto moves = [this](auto value) { return increments_.*value != 0; };
    const bool anyMoves = stateVariable_ ? std::ranges::any_of(kStateVariableValues<T>, moves)
                                         : std::ranges::any_of(kDirectValues<T>, moves);
    rampSamplesLeft_ = anyMoves ? static_cast<std::uint32_t>(rampSamples_) : 0;
}

template <typename T>
void FilterSectionT<T>::TerminateRamp() {
    current_ = target_;
    rampSamplesLeft_ = 0;
}

template <typename T>
void FilterSectionT<T>::ClearCoefficients() {
    // Setting both leaves no distance to glide, so the change takes effect at once. The enabled
    // flag is not touched.
    current_ = target_ = {};
    rampSamplesLeft_ = 0;
}

template <typename T>
void FilterSectionT<T>::Design(SectionShape shape, float sampleRate, float frequency, float gainDb, float q) {
    // A Q of 0 gives an infinite bandwidth, which the bell and the notch take as their widest and the shelves
    // do not use; an infinite Q, as a first-order shelf hands on, gives their narrowest.
    const float bandwidthHz = IsFirstOrder(shape) ? parameters_.bandwidthHz : frequency / q;
    // Everything is tested before anything is stored, so a refusal changes nothing. An infinite
    // bandwidth passes, but 0 / 0 from a zero frequency and Q is a NaN and does not. First-order
    // shapes ignore Q here.
    if (!std::isfinite(sampleRate) || !std::isfinite(frequency) || !std::isfinite(gainDb) ||
        std::isnan(bandwidthHz))
        return;
    parameters_.sampleRate = sampleRate;
    parameters_.frequency = frequency;
    parameters_.gainDb = gainDb;
    parameters_.bandwidthHz = bandwidthHz;
    detail::DesignSection({shape, sampleRate, frequency, gainDb, parameters_.bandwidthHz}, target_);
    // Runs even if the design left target_ alone; the glide to the old target then starts afresh
    // from current_.
    SetupRamp();
}

template <typename T>
void FilterSectionT<T>::SmoothCoefficients() {
    if (rampSamplesLeft_ == 0) return;
    if (--rampSamplesLeft_ == 0) {
        // The last step assigns the target instead of adding, which removes the rounding error
        // built up on the way. A ramp of 4 samples is thus three additions and one assignment.
        current_ = target_;
    } else {
        ForEachValue<T>([this](auto value) { current_.*value += increments_.*value; });
    }
}

template <typename T>
T FilterSectionT<T>::ProcessSample(T x) {
    // First order is tested first, so it wins over the state-variable flag. Rounding to float
    // applies to the output and, in the direct forms, to the value fed back.
    const T y = firstOrder_      ? detail::StepFirstOrder<float>(current_, history_, x)
                : stateVariable_ ? detail::StepStateVariable<float>(current_, history_, x)
                                 : detail::StepDirect<float>(current_, history_, x);
    // The oversized output is still returned; only the following samples start from rest.
    if (!FitsFloat(y)) history_.Clear();
    // Comes after filtering, so the first sample of a ramp still uses the old coefficients.
    if (IsRamping()) SmoothCoefficients();
    return y;
}

template <typename T>
template <bool kAdmit, typename Sample>
void FilterSectionT<T>::ProcessSteadyBlock(Sample* samples, int count) {
    if (firstOrder_) {
        // Rounding to T keeps a double section's feedback in full precision, unlike in
        // ProcessSample(). RunBlock() copies the coefficients once, so no ramp may be running.
        detail::RunBlock<detail::StepFirstOrder<T, T>, kAdmit>(current_, history_, samples, count);
    } else if (stateVariable_) {
        detail::RunBlock<detail::StepStateVariable<T, T>, kAdmit>(current_, history_, samples, count);
    } else {
        detail::RunBlock<detail::StepDirect<T, T>, kAdmit>(current_, history_, samples, count);
    }
    const auto& h = history_;
    // Tested once after the loop, so samples already written in this block stay as they came out.
    if (!FitsFloat(h.x1) || !FitsFloat(h.x2) || !FitsFloat(h.y1) || !FitsFloat(h.y2)) history_.Clear();
}

// The member templates are defined in this source file, so other sources can link only to the
// precisions instantiated here.
template class FilterSectionT<float>;
template class FilterSectionT<double>;
template void detail::ProcessAdmitted(FilterSectionT<float>&, float*, int);
template void detail::ProcessAdmitted(FilterSectionT<double>&, float*, int);
template float detail::ProcessSampleAdmitted(FilterSectionT<float>&, float);
template float detail::ProcessSampleAdmitted(FilterSectionT<double>&, float);
template double detail::ProcessSampleAdmitted(FilterSectionT<float>&, double);
template double detail::ProcessSampleAdmitted(FilterSectionT<double>&, double);

}  // namespace dsp
