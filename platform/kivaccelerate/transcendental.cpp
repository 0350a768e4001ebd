/*
 * Applies elementary functions to whole arrays, one vector at a time. The loops load a vector,
 * pass it to a function from math_inl.h and store the result, with the same steps for a short
 * remainder as for a full vector. They are compiled for each target and reached through the
 * dispatching overloads at the end. Logarithms have no loop here: they go through ScaledLn() with
 * a constant factor.
 */
#include <kivaccelerate/transcendental.h>

#include <kivaccelerate/scaled_transcendental.h>

#include <numbers>

// clang-format off
#undef HWY_TARGET_INCLUDE
// foreach_target.h uses this name to include the file once more for each further target, so it
// must be defined before that header.
#define HWY_TARGET_INCLUDE <kivaccelerate/transcendental.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/math_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

template <typename T>
void Exp(std::size_t count, const T* src, T* dst) {
    const Wide<T> d;
    // `count - i` is the number of elements left and cannot wrap, as i < count. With 10 elements
    // and 4 lanes it is 10, 6 and 2, so the last pass handles just two. Sending the remainder
    // through the same function keeps a result independent of its place in the array.
    for (std::size_t i = 0; i < count; i += hn::Lanes(d))
        StoreUpTo(count - i, Exponential(d, LoadUpTo(count - i, d, src + i)), d, dst + i);
}

template <typename T>
void Sin(std::size_t count, const T* radians, T* dst) {
    const Wide<T> d;
    for (std::size_t i = 0; i < count; i += hn::Lanes(d))
        StoreUpTo(count - i, Sine(d, LoadUpTo(count - i, d, radians + i)), d, dst + i);
}

template <typename T>
void Cos(std::size_t count, const T* radians, T* dst) {
    const Wide<T> d;
    for (std::size_t i = 0; i < count; i += hn::Lanes(d))
        StoreUpTo(count - i, Cosine(d, LoadUpTo(count - i, d, radians + i)), d, dst + i);
}

template <typename T>
void SinCos(std::size_t count, const T* radians, T* sines, T* cosines) {
    const Wide<T> d;
    for (std::size_t i = 0; i < count; i += hn::Lanes(d)) {
        // Loaded once, before either store, so that `sines` or `cosines` may be the input array
        // itself. Loading again after the first store could take the cosine of a sine.
        const auto angle = LoadUpTo(count - i, d, radians + i);
        StoreUpTo(count - i, Sine(d, angle), d, sines + i);
        StoreUpTo(count - i, Cosine(d, angle), d, cosines + i);
    }
}

template <typename T>
void Atan2(std::size_t count, const T* y, const T* x, T* radians) {
    const Wide<T> d;
    for (std::size_t i = 0; i < count; i += hn::Lanes(d)) {
        // Both inputs are read before the store, so `radians` may be either of them. The order is
        // y, then x, as in std::atan2: y = 1 and x = -1 give 3 pi / 4.
        const auto angle = Angle(d, LoadUpTo(count - i, d, y + i), LoadUpTo(count - i, d, x + i));
        StoreUpTo(count - i, angle, d, radians + i);
    }
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

void Exp(std::size_t count, const float* src, float* dst) {
    KIVACCELERATE_DISPATCH(Exp<float>)(count, src, dst);
}
void Exp(std::size_t count, const double* src, double* dst) {
    KIVACCELERATE_DISPATCH(Exp<double>)(count, src, dst);
}

void Ln(std::size_t count, const float* src, float* dst) {
    // A factor of 1 leaves the natural logarithm as it is.
    ScaledLn(count, src, dst, 1.0f);
}
void Ln(std::size_t count, const double* src, double* dst) {
    ScaledLn(count, src, dst, 1.0);
}

void Log10(std::size_t count, const float* src, float* dst) {
    // log10(x) = ln(x) * log10(e): for 100 that is about 4.60517 * 0.434294 = 2.
    ScaledLn(count, src, dst, std::numbers::log10e_v<float>);
}
void Log10(std::size_t count, const double* src, double* dst) {
    ScaledLn(count, src, dst, std::numbers::log10e_v<double>);
}

void Sin(std::size_t count, const float* radians, float* dst) {
    KIVACCELERATE_DISPATCH(Sin<float>)(count, radians, dst);
}
void Sin(std::size_t count, const double* radians, double* dst) {
    KIVACCELERATE_DISPATCH(Sin<double>)(count, radians, dst);
}

void Cos(std::size_t count, const float* radians, float* dst) {
    KIVACCELERATE_DISPATCH(Cos<float>)(count, radians, dst);
}
void Cos(std::size_t count, const double* radians, double* dst) {
    KIVACCELERATE_DISPATCH(Cos<double>)(count, radians, dst);
}

void SinCos(std::size_t count, const float* radians, float* sines, float* cosines) {
    KIVACCELERATE_DISPATCH(SinCos<float>)(count, radians, sines, cosines);
}
void SinCos(std::size_t count, const double* radians, double* sines, double* cosines) {
    KIVACCELERATE_DISPATCH(SinCos<double>)(count, radians, sines, cosines);
}

void Atan2(std::size_t count, const float* y, const float* x, float* radians) {
    KIVACCELERATE_DISPATCH(Atan2<float>)(count, y, x, radians);
}
void Atan2(std::size_t count, const double* y, const double* x, double* radians) {
    KIVACCELERATE_DISPATCH(Atan2<double>)(count, y, x, radians);
}

}  // namespace kivaccelerate::utility
#endif
