/*
 * Scales one channel by a constant and spreads it through an interleaved buffer. The functions
 * share one strided loop, except that a contiguous destination can go to a library routine
 * instead.
 */
#include <zerizizerid/buffering/tuning_helper.h>

#include <kivaccelerate/arithmetic.h>

#include <cstddef>

namespace dsp {
namespace {

using Helper = Tuning_Helper_Type_32BitFloat_32768;

void ScaleInterleaving(const float* src, float* dst, int count, int stride, float factor) {
    // With a stride of 2, src[3] lands in dst[6], and the slots between are left alone. The wide
    // index keeps i * stride from overflowing an int on 64-bit platforms.
    for (std::ptrdiff_t i = 0; i < count; ++i) dst[i * stride] = src[i] * factor;
}

}  // namespace

void Helper::CopyChannelToInterleavedBuffer(const float* src, float* dst, int count, int stride) {
    ScaleInterleaving(src, dst, count, stride, kConvertFromNormalizedFloatMultiplier);
}

void Helper::CopyChannelToInterleavedBuffer_OptimizeSingleChannel(const float* src, float* dst, int count,
                                                                  int stride) {
    // Counts of zero or less go to the loop, which then does nothing.
    if (stride == 1 && count > 0)
        kivaccelerate::utility::MulConstant(count, src, dst, kConvertFromNormalizedFloatMultiplier);
    else
        CopyChannelToInterleavedBuffer(src, dst, count, stride);
}

void Helper::CopyChannelToInterleavedBuffer_Divide(const float* src, float* dst, int count, int stride) {
    ScaleInterleaving(src, dst, count, stride, kConvertToNormalizedFloatMultiplier);
}

void Helper::CopyChannelToInterleavedBuffer_MultDivide(const float* src, float* dst, int count, int stride) {
    CopyChannelToInterleavedBuffer_Divide(src, dst, count, stride);
}

}  // namespace dsp
