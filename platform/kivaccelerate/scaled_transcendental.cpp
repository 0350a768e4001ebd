#include <kivaccelerate/scaled_transcendental.h>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <kivaccelerate/scaled_transcendental.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/math_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

template <typename T>
void ScaledExp(std::size_t count, const T* src, T* dst, T scale) {
    const Wide<T> d;
    for (std::size_t i = 0; i < count; i += hn::Lanes(d)) {
        const auto x = LoadUpTo(count - i, d, src + i) * hn::Set(d, scale);
        StoreUpTo(count - i, Exponential(d, x), d, dst + i);
    }
}

template <typename T>
void ScaledLn(std::size_t count, const T* src, T* dst, T scale) {
    const Wide<T> d;
    for (std::size_t i = 0; i < count; i += hn::Lanes(d))
        StoreUpTo(count - i, Logarithm(d, LoadUpTo(count - i, d, src + i)) * hn::Set(d, scale), d, dst + i);
}

template <typename T>
void Power(std::size_t count, const T* bases, T* powers, T exponent) {
    const Wide<T> d;
    for (std::size_t i = 0; i < count; i += hn::Lanes(d)) {
        const auto exponentOfE = Logarithm(d, LoadUpTo(count - i, d, bases + i)) * hn::Set(d, exponent);
        StoreUpTo(count - i, Exponential(d, exponentOfE), d, powers + i);
    }
}

template <typename T>
void MagnitudeAndScaledLn(std::size_t count, const T* pairs, T smallest, T scale, T offset, T* magnitude,
                          T* level) {
    const Wide<T> d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    const auto step = [&](auto re, auto im) HWY_ATTR {
        const auto root = hn::Sqrt(re * re + im * im);
        const auto floor = hn::Set(d, smallest);
        const auto raised = hn::IfThenElse(hn::Gt(floor, root), floor, root);
        StoreUpTo(count - i, raised, d, magnitude + i);
        StoreUpTo(count - i, Logarithm(d, raised) * hn::Set(d, scale) + hn::Set(d, offset), d, level + i);
    };
    for (; i + lanes <= count; i += lanes) {
        hn::Vec<decltype(d)> re, im;
        hn::LoadInterleaved2(d, pairs + 2 * i, re, im);
        step(re, im);
    }
    if (i < count) {
        T re[hn::MaxLanes(d)] = {};
        T im[hn::MaxLanes(d)] = {};
        for (std::size_t k = 0; k < count - i; ++k) {
            re[k] = pairs[2 * (i + k)];
            im[k] = pairs[2 * (i + k) + 1];
        }
        step(hn::LoadU(d, re), hn::LoadU(d, im));
    }
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

void ScaledExp(std::size_t count, const float* src, float* dst, float scale) {
    KIVACCELERATE_DISPATCH(ScaledExp<float>)(count, src, dst, scale);
}
void ScaledExp(std::size_t count, const double* src, double* dst, double scale) {
    KIVACCELERATE_DISPATCH(ScaledExp<double>)(count, src, dst, scale);
}

void ScaledLn(std::size_t count, const float* src, float* dst, float scale) {
    KIVACCELERATE_DISPATCH(ScaledLn<float>)(count, src, dst, scale);
}
void ScaledLn(std::size_t count, const double* src, double* dst, double scale) {
    KIVACCELERATE_DISPATCH(ScaledLn<double>)(count, src, dst, scale);
}

void Power(std::size_t count, const float* bases, float* powers, float exponent) {
    KIVACCELERATE_DISPATCH(Power<float>)(count, bases, powers, exponent);
}
void Power(std::size_t count, const double* bases, double* powers, double exponent) {
    KIVACCELERATE_DISPATCH(Power<double>)(count, bases, powers, exponent);
}

void MagnitudeAndScaledLn(std::size_t count, const double* pairs, double smallest, double scale,
                          double offset, double* magnitude, double* level) {
    KIVACCELERATE_DISPATCH(MagnitudeAndScaledLn<double>)
    (count, pairs, smallest, scale, offset, magnitude, level);
}

}  // namespace kivaccelerate::utility
#endif
