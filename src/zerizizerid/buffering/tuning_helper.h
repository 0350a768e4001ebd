/*
 * Puts one multiplication behind many signatures. The inline functions all call Scaled() and
 * differ only in how the value arrives and how the result leaves, while the channel functions work
 * on whole runs of samples. Everything is static and there is no state to set up.
 */
#pragma once

#include <kivcore/export.h>

namespace dsp {

/// Floats scaled to the 16-bit range, by every way of passing an argument, so that a host can measure which
/// its compiler handles best. The single-sample functions all give `in` × 32768, without clamping.
class ZERIZIZERID_API Tuning_Helper_Type_32BitFloat_32768 {
public:
    static constexpr int kValueMultiplier = 1;
    // A power of two, so scaling normally changes just the exponent. An input of 1.0 gives 32768,
    // one more than the largest 16-bit code.
    static constexpr float kConvertFromNormalizedFloatMultiplier = 32768.0f;
    // This reciprocal is exact, so multiplying by it gives the same result as dividing by 32768:
    // 16384 becomes 0.5.
    static constexpr float kConvertToNormalizedFloatMultiplier = 1.0f / 32768.0f;

    // The input is read before the output is written, here and in the variants below, so both may
    // be the same float.
    static void PassInByReferenceOutByPointer(const float& in, float* out) { *out = Scaled(in); }
    static void PassInByPointerOutByPointer(const float* in, float* out) { *out = Scaled(*in); }
    static void PassInByCopyOutByPointer(float in, float* out) { *out = Scaled(in); }
    // The const binds only the function's own copy; to a caller the type is the same as without
    // it.
    static void PassInByConstCopyOutByPointer(const float in, float* out) { *out = Scaled(in); }

    static void PassInByReferenceOutByReference(const float& in, float& out) { out = Scaled(in); }
    static void PassInByPointerOutByReference(const float* in, float& out) { out = Scaled(*in); }
    static void PassInByCopyOutByReference(float in, float& out) { out = Scaled(in); }
    static void PassInByConstCopyOutByReference(const float in, float& out) { out = Scaled(in); }

    static float PassInByReferenceOutDirect(const float& in) { return Scaled(in); }
    static float PassInByPointerOutDirect(const float* in) { return Scaled(*in); }
    static float PassInByCopyOutDirect(float in) { return Scaled(in); }
    static float PassInByConstCopyOutDirect(const float in) { return Scaled(in); }

    static void MacAndWinOptimized(const float& in, float* out) { *out = Scaled(in); }
    static void MacAndWinOptimized_UsingMember(const float& in, float* out) { *out = Scaled(in); }

    /// dst[i × stride] = src[i] × 32768, for `count` samples.
    static void CopyChannelToInterleavedBuffer(const float* src, float* dst, int count, int stride);
    // Takes a separate path when `stride` is 1 and there is something to copy, and otherwise calls
    // the plain version.
    static void CopyChannelToInterleavedBuffer_OptimizeSingleChannel(const float* src, float* dst, int count,
                                                                     int stride);

    /// dst[i × stride] = src[i] / 32768, for `count` samples.
    static void CopyChannelToInterleavedBuffer_Divide(const float* src, float* dst, int count, int stride);
    // Forwards to CopyChannelToInterleavedBuffer_Divide().
    static void CopyChannelToInterleavedBuffer_MultDivide(const float* src, float* dst, int count,
                                                          int stride);

private:
    // The factor is applied here for all single-sample variants, so a change reaches every one of
    // them.
    static constexpr float Scaled(float in) { return in * kConvertFromNormalizedFloatMultiplier; }
};

}  // namespace dsp
