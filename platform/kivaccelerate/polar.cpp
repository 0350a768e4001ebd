/*
 * Converts arrays between Cartesian and polar form, a vector at a time, in float or double. The
 * templates in the per-target namespace do the arithmetic; the public overloads below pick the
 * build for the running CPU through KIVACCELERATE_DISPATCH. The Complex_Float overloads add only
 * the change between interleaved and split layout, then go through the split float overloads.
 */
#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/conversion.h>

#include <algorithm>
#include <array>

// clang-format off
#undef HWY_TARGET_INCLUDE
// Must be set before foreach_target.h, which includes this very file again for each further
// target; the math header comes after it for the same reason.
#define HWY_TARGET_INCLUDE <kivaccelerate/polar.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/math_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

// Both inputs are loaded before either output is stored, so `magnitude` may be `re` and `phase`
// may be `im`. The Complex_Float overload depends on that order. For example, re 3 and im 4 give
// magnitude 5.
template <typename T>
void CartToPolar(std::size_t count, const T* re, const T* im, T* magnitude, T* phase) {
    const Wide<T> d;
    for (std::size_t i = 0; i < count; i += hn::Lanes(d)) {
        const auto x = LoadUpTo(count - i, d, re + i);
        const auto y = LoadUpTo(count - i, d, im + i);
        StoreUpTo(count - i, hn::Sqrt(x * x + y * y), d, magnitude + i);
        StoreUpTo(count - i, Angle(d, y, x), d, phase + i);
    }
}

template <typename T>
void PolarToCart(std::size_t count, const T* magnitude, const T* phase, T* re, T* im) {
    const Wide<T> d;
    for (std::size_t i = 0; i < count; i += hn::Lanes(d)) {
        const auto radius = LoadUpTo(count - i, d, magnitude + i);
        const auto angle = LoadUpTo(count - i, d, phase + i);
        StoreUpTo(count - i, radius * Cosine(d, angle), d, re + i);
        StoreUpTo(count - i, radius * Sine(d, angle), d, im + i);
    }
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

void CartToPolar(std::size_t count, const Complex_Float* bins, float* magnitude, float* phase) {
    // The output arrays double as scratch space: they first hold the real and imaginary parts,
    // which the next call then overwrites in place.
    Deinterleave(count, reinterpret_cast<const float*>(bins), magnitude, phase);
    CartToPolar(count, magnitude, phase, magnitude, phase);
}
void CartToPolar(std::size_t count, const float* re, const float* im, float* magnitude, float* phase) {
    KIVACCELERATE_DISPATCH(CartToPolar<float>)(count, re, im, magnitude, phase);
}
void CartToPolar(std::size_t count, const double* re, const double* im, double* magnitude, double* phase) {
    KIVACCELERATE_DISPATCH(CartToPolar<double>)(count, re, im, magnitude, phase);
}

void PolarToCart(std::size_t count, const float* magnitude, const float* phase, Complex_Float* bins) {
    // Split results go through these fixed blocks, so no memory is allocated whatever the count:
    // 600 bins take blocks of 256, 256 and 88.
    std::array<float, 256> re, im;
    for (std::size_t first = 0; first < count; first += re.size()) {
        const std::size_t length = std::min(re.size(), count - first);
        PolarToCart(length, magnitude + first, phase + first, re.data(), im.data());
        Interleave(length, re.data(), im.data(), reinterpret_cast<float*>(bins + first));
    }
}
void PolarToCart(std::size_t count, const float* magnitude, const float* phase, float* re, float* im) {
    KIVACCELERATE_DISPATCH(PolarToCart<float>)(count, magnitude, phase, re, im);
}
void PolarToCart(std::size_t count, const double* magnitude, const double* phase, double* re, double* im) {
    KIVACCELERATE_DISPATCH(PolarToCart<double>)(count, magnitude, phase, re, im);
}

}  // namespace kivaccelerate::utility
#endif
