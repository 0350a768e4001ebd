/*
 * Runs one channel through a recursive second-order section, in which Process() steps sample by
 * sample with the coefficients that SetCoefficients() last accepted.
 */
#include <zerizizerid/loudness/second_order_iir_filter.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <cmath>

namespace dsp {

void SecondOrderIIRFilter::SetCoefficients(const SecondOrderIIRCoefficients& coefficients) {
    const auto& c = coefficients;
    if (std::isfinite(c.a1) && std::isfinite(c.a2) && std::isfinite(c.b0) && std::isfinite(c.b1) &&
        std::isfinite(c.b2))
        coefficients_ = coefficients;
}

void SecondOrderIIRFilter::Process(const float* in, float* out, unsigned long long frames) {
    const kivaccelerate::DenormalGuard guard;
    in = detail::AdmitIntoOutput({in, static_cast<std::size_t>(frames)}, out);
    for (unsigned long long i = 0; i < frames; ++i) out[i] = Step(in[i]);
    // A non-finite state would feed back into the outputs that follow, so the check after each
    // block keeps it from reaching the next.
    if (!std::isfinite(state1_) || !std::isfinite(state2_)) Reset();
}

}  // namespace dsp
