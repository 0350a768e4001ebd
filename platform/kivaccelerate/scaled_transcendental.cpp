/*
 * Computes exponentials, logarithms, powers and levels with their scaling folded into the same
 * pass. The two short kernels load, compute and store one vector per turn. Power() and
 * MagnitudeAndScaledLn() instead hand a list of steps to StepByStep(), which passes each vector's
 * intermediate value from one step to the next by reference. The public functions at the end only
 * dispatch to the kernels built for each target.
 */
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

/// Vectors that each step of a kernel below runs on before the next step (see StepByStep()). A single
/// logarithm or exponential is short enough for the core to overlap the next vector's on its own, so
/// ScaledExp() and ScaledLn() gain nothing from it and go a vector at a time.
constexpr std::size_t kVectors = 4;

// The scale is applied before the exponential, so a scale of ln(10) / 20, about 0.1151, turns 20
// dB into e^2.3026, about 10.
template <typename T>
void ScaledExp(std::size_t count, const T* src, T* dst, T scale) {
    const Wide<T> d;
    for (std::size_t i = 0; i < count; i += hn::Lanes(d)) {
        const auto x = LoadUpTo(count - i, d, src + i) * hn::Set(d, scale);
        StoreUpTo(count - i, Exponential(d, x), d, dst + i);
    }
}

// Here the scale comes after the logarithm: with 20 / ln(10), about 8.686, an input of 10 gives
// about 20.
template <typename T>
void ScaledLn(std::size_t count, const T* src, T* dst, T scale) {
    const Wide<T> d;
    for (std::size_t i = 0; i < count; i += hn::Lanes(d))
        StoreUpTo(count - i, Logarithm(d, LoadUpTo(count - i, d, src + i)) * hn::Set(d, scale), d, dst + i);
}

template <typename T>
void Power(std::size_t count, const T* bases, T* powers, T exponent) {
    const Wide<T> d;
    const auto factor = hn::Set(d, exponent);
    StepByStep<kVectors, hn::Vec<decltype(d)>>(
        d, count,
        [&](auto& exponentOfE, Place at) KIVACCELERATE_STEP {
            // The product stays in the vector handed to the next step and is never written to
            // memory. A base of 2 with exponent 3 leaves about 2.079 here, and the next step makes
            // that about 8.
            exponentOfE = Logarithm(d, LoadUpTo(at.available, d, bases + at.start)) * factor;
        },
        [&](auto& exponentOfE, Place at) KIVACCELERATE_STEP {
            StoreUpTo(at.available, Exponential(d, exponentOfE), d, powers + at.start);
        });
}

template <typename T>
void MagnitudeAndScaledLn(std::size_t count, const T* pairs, T smallest, T scale, T offset, T* magnitude,
                          T* level) {
    const Wide<T> d;
    const auto floor = hn::Set(d, smallest);
    const auto factor = hn::Set(d, scale);
    const auto shift = hn::Set(d, offset);
    StepByStep<kVectors, hn::Vec<decltype(d)>>(
        d, count,
        [&](auto& raised, Place at) KIVACCELERATE_STEP {
            hn::Vec<decltype(d)> re, im;
            // A pair fills two elements, so the offset is doubled: the pair at index 8 begins at
            // element 16. `available` still counts pairs.
            LoadInterleaved2UpTo(at.available, d, pairs + 2 * at.start, re, im);
            raised = hn::Sqrt(re * re + im * im);
        },
        [&](auto& raised, Place at) KIVACCELERATE_STEP {
            // The comparison is false for a NaN, so a NaN magnitude stays NaN and is not replaced
            // by the floor. Swapping the operands and the branches would change that.
            raised = hn::IfThenElse(hn::Gt(floor, raised), floor, raised);
            StoreUpTo(at.available, raised, d, magnitude + at.start);
        },
        [&](auto& raised, Place at) KIVACCELERATE_STEP {
            // Takes the logarithm of the raised value, so the level matches the magnitude just
            // stored. Multiplication and addition are written separately, not as one fused MulAdd,
            // because the header promises the bits of MulConstant() followed by AddConstant().
            StoreUpTo(at.available, Logarithm(d, raised) * factor + shift, d, level + at.start);
        });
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
