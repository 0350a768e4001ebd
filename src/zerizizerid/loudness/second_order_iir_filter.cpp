#include <zerizizerid/loudness/second_order_iir_filter.h>

#include <kivaccelerate/denormal_guard.h>

namespace dsp {

void SecondOrderIIRFilter::Process(const float* in, float* out, unsigned long long frames) {
    const kivaccelerate::DenormalGuard guard;
    for (unsigned long long i = 0; i < frames; ++i) out[i] = Step(in[i]);
}

}  // namespace dsp
