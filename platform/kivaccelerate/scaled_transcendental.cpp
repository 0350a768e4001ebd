#include <kivaccelerate/scaled_transcendental.h>

#include <algorithm>
#include <utility>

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

/// Stores the magnitudes of as many vectors of pairs as `kVector` counts, raised to at least `floor`, and
/// their scaled logarithms. Each step runs on all the vectors before the next: the square root, the
/// division and the polynomial of one vector make a chain too long for the core to reach the next vector's
/// on its own. Inlined into the loop, so that the constants stay in registers.
template <typename D, std::size_t... kVector, typename T = hn::TFromD<D>, typename V = hn::Vec<D>>
HWY_INLINE void MeasurePairs(D d, std::index_sequence<kVector...>, const T* pairs, V floor, V scale, V offset,
                             T* magnitude, T* level) {
    const std::size_t lanes = hn::Lanes(d);
    V re[sizeof...(kVector)], im[sizeof...(kVector)], raised[sizeof...(kVector)];
    (hn::LoadInterleaved2(d, pairs + 2 * kVector * lanes, re[kVector], im[kVector]), ...);
    ((raised[kVector] = hn::Sqrt(re[kVector] * re[kVector] + im[kVector] * im[kVector])), ...);
    ((raised[kVector] = hn::IfThenElse(hn::Gt(floor, raised[kVector]), floor, raised[kVector])), ...);
    (hn::StoreU(raised[kVector], d, magnitude + kVector * lanes), ...);
    ((raised[kVector] = Logarithm(d, raised[kVector])), ...);
    (hn::StoreU(raised[kVector] * scale + offset, d, level + kVector * lanes), ...);
}

template <typename T>
void MagnitudeAndScaledLn(std::size_t count, const T* pairs, T smallest, T scale, T offset, T* magnitude,
                          T* level) {
    const Wide<T> d;
    const std::size_t lanes = hn::Lanes(d);
    const auto floor = hn::Set(d, smallest);
    const auto factor = hn::Set(d, scale);
    const auto shift = hn::Set(d, offset);
    constexpr std::size_t kUnroll = 4;
    std::size_t i = 0;
    for (; i + kUnroll * lanes <= count; i += kUnroll * lanes)
        MeasurePairs(d, std::make_index_sequence<kUnroll>(), pairs + 2 * i, floor, factor, shift,
                     magnitude + i, level + i);
    for (; i + lanes <= count; i += lanes)
        MeasurePairs(d, std::index_sequence<0>(), pairs + 2 * i, floor, factor, shift, magnitude + i,
                     level + i);
    if (i < count) {
        // A whole vector, in and out, from the last pairs.
        T in[2 * hn::MaxLanes(d)] = {};
        T out[2][hn::MaxLanes(d)];
        std::copy_n(pairs + 2 * i, 2 * (count - i), in);
        MeasurePairs(d, std::index_sequence<0>(), in, floor, factor, shift, out[0], out[1]);
        std::copy_n(out[0], count - i, magnitude + i);
        std::copy_n(out[1], count - i, level + i);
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
