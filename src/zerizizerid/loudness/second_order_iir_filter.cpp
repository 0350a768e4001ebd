#include <zerizizerid/loudness/second_order_iir_filter.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

namespace dsp {

void SecondOrderIIRFilter::Process(const float* in, float* out, unsigned long long frames) {
    const kivaccelerate::DenormalGuard guard;
    in = detail::AdmitIntoOutput({in, static_cast<std::size_t>(frames)}, out);
    for (unsigned long long i = 0; i < frames; ++i) out[i] = Step(in[i]);
}

}  // namespace dsp
