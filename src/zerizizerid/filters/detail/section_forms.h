#pragma once

#include <zerizizerid/filters/section_coefficients.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

/// @file
/// One sample of each form of a section. They compute in `T`, and round their results to `Rounded`.

namespace dsp::detail {

template <typename Rounded, typename T>
inline T StepFirstOrder(const SectionCoefficients<T>& c, FilterState<T>& history, T x) {
    const T y = static_cast<Rounded>(c.b0 * x + c.b1 * history.x1 - c.a1 * history.y1);
    history.x1 = x;
    history.y1 = y;
    return y;
}

template <typename Rounded, typename T>
inline T StepDirect(const SectionCoefficients<T>& c, FilterState<T>& history, T x) {
    const T feedForward = static_cast<Rounded>(c.b0 * x + c.b1 * history.x1 + c.b2 * history.x2);
    const T y = static_cast<Rounded>(feedForward - c.a1 * history.y1 - c.a2 * history.y2);
    history.x2 = history.x1;
    history.x1 = x;
    history.y2 = history.y1;
    history.y1 = y;
    return y;
}

template <typename Rounded, typename T>
inline T StepStateVariable(const SectionCoefficients<T>& c, FilterState<T>& history, T x) {
    const T s0 = history.x1;
    const T s1 = history.x2;
    history.x1 = c.B1 * x + c.A11 * s0 + c.A12 * s1;
    history.x2 = c.B2 * x + c.A21 * s0 + c.A22 * s1;
    return static_cast<Rounded>(c.D * x + c.C1 * s0 + c.C2 * s1);
}

/// Runs `kStep` over a block on local copies, which the samples cannot alias and so stay in registers. With
/// `kAdmit`, each sample is admitted as it is read: the recurrence bounds this loop by its latency, so the
/// test costs nothing here, where a pass of its own over the block would.
template <auto kStep, bool kAdmit, typename T, typename Sample>
void RunBlock(const SectionCoefficients<T>& coefficients, FilterState<T>& history, Sample* samples,
              int count) {
    const SectionCoefficients<T> fixed = coefficients;
    FilterState<T> running = history;
    for (int i = 0; i < count; ++i) {
        const Sample x = kAdmit ? AdmitSample(samples[i]) : samples[i];
        samples[i] = static_cast<Sample>(kStep(fixed, running, static_cast<T>(x)));
    }
    history = running;
}

}  // namespace dsp::detail
