// Elementary functions of whole vectors, right for every argument: Highway's are silently wrong outside
// their ranges. Highway includes this once for each instruction set, hence the toggling guard.
#if defined(KIVACCELERATE_MATH_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef KIVACCELERATE_MATH_INL_H
#undef KIVACCELERATE_MATH_INL_H
#else
#define KIVACCELERATE_MATH_INL_H
#endif

#include <hwy/contrib/math/math-inl.h>
#include <kivaccelerate/detail/loops_inl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {

// These functions are too long to be built in three widths, so the end of an array is a partial vector.

/// Loads at most `available` elements; the remaining lanes are 0.
template <typename D, typename T>
HWY_API hn::Vec<D> LoadUpTo(std::size_t available, D d, const T* from) {
    if (HWY_LIKELY(available >= hn::Lanes(d))) return hn::LoadU(d, from);
#if HWY_MEM_OPS_MIGHT_FAULT
    T lanes[hn::MaxLanes(D())] = {};
    std::copy_n(from, available, lanes);
    return hn::LoadU(d, lanes);
#else
    return hn::MaskedLoad(hn::FirstN(d, available), d, from);
#endif
}

/// Stores at most `available` elements.
template <typename D, typename T>
HWY_API void StoreUpTo(std::size_t available, hn::Vec<D> v, D d, T* to) {
    if (HWY_LIKELY(available >= hn::Lanes(d))) return hn::StoreU(v, d, to);
#if HWY_MEM_OPS_MIGHT_FAULT
    T lanes[hn::MaxLanes(D())];
    hn::StoreU(v, d, lanes);
    std::copy_n(lanes, available, to);
#else
    hn::BlendedStore(v, hn::FirstN(d, available), d, to);
#endif
}

/// Loads at most `available` interleaved (first, second) pairs; the remaining lanes are 0.
template <typename D, typename T>
HWY_API void LoadInterleaved2UpTo(std::size_t available, D d, const T* from, hn::Vec<D>& first,
                                  hn::Vec<D>& second) {
    if (HWY_LIKELY(available >= hn::Lanes(d))) return hn::LoadInterleaved2(d, from, first, second);
    T pairs[2 * hn::MaxLanes(D())] = {};
    std::copy_n(from, 2 * available, pairs);
    hn::LoadInterleaved2(d, pairs, first, second);
}

/// Where a vector of an array starts, and how many elements the array has at least from there on: a whole
/// vector or more for all but the last, which LoadUpTo() and StoreUpTo() fit to the end.
struct Place {
    std::size_t start;
    std::size_t available;
};

/// Marks the lambdas of StepByStep(), which must be inlined into its loop however long they are: called
/// out of line, each would pass its vector through memory.
#ifndef KIVACCELERATE_STEP
#if defined(__GNUC__) || defined(__clang__)
#define KIVACCELERATE_STEP HWY_ATTR __attribute__((always_inline))
#else
#define KIVACCELERATE_STEP HWY_ATTR [[msvc::forceinline]]
#endif
#endif

/// Walks `count` elements in vectors of d, each with a State of its own, through every step(state, place)
/// in turn. Each step runs on `kVectors` vectors before the next one starts: a chain of square roots,
/// divisions and polynomials on one vector is too long for the core to reach into the next vector's on its
/// own, and its latency, not its throughput, would set the pace. What each lane computes is unchanged. Use
/// it for such long chains only; where one step is short, ForEachVector() or Map() does as well.
template <std::size_t kVectors, typename State, typename D, typename... Steps>
HWY_API void StepByStep(D d, std::size_t count, Steps... steps) {
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    const auto group = [&]<std::size_t... kVector>(std::index_sequence<kVector...>) KIVACCELERATE_STEP {
        State states[kVectors];
        const auto overAll = [&](auto& step) KIVACCELERATE_STEP {
            (step(states[kVector], Place{i + kVector * lanes, (kVectors - kVector) * lanes}), ...);
        };
        (overAll(steps), ...);
    };
    for (; i + kVectors * lanes <= count; i += kVectors * lanes) group(std::make_index_sequence<kVectors>());
    for (; i < count; i += lanes) {
        State state;
        (steps(state, Place{i, count - i}), ...);
    }
}

/// fast(x) in the lanes where |x| <= limit, and the scalar exact(x) in the rare others.
template <typename D, typename Fast, typename Exact>
HWY_API hn::Vec<D> FastWithin(D d, hn::Vec<D> x, hn::TFromD<D> limit, Fast fast, Exact exact) {
    const auto inRange = hn::Le(hn::Abs(x), hn::Set(d, limit));
    const auto result = fast(hn::IfThenElseZero(inRange, x));
    if (HWY_LIKELY(hn::AllTrue(d, inRange))) return result;

    hn::TFromD<D> lanes[hn::MaxLanes(D())];
    hn::StoreU(x, d, lanes);
    for (auto& lane : lanes) lane = exact(lane);
    return hn::IfThenElse(inRange, result, hn::LoadU(d, lanes));
}

/// For every x with |x| up to it, e^x of a float or of a double is a normal number.
template <typename T>
inline constexpr T kNormalResultLimit = sizeof(T) == sizeof(float) ? 87 : 706;

/// Exponential() for any argument.
template <typename D, typename T = hn::TFromD<D>>
HWY_API hn::Vec<D> ExponentialOfAny(D d, hn::Vec<D> x) {
    constexpr T kZeroResultBelow = sizeof(T) == sizeof(float) ? -104 : -746;
    // The logarithm of silence comes back often enough to be kept off the scalar path.
    const auto vanishes = hn::Lt(x, hn::Set(d, kZeroResultBelow));
    const auto fast = [d](auto v) HWY_ATTR { return hn::Exp(d, v); };
    const auto exact = [](T v) { return std::exp(v); };
    return hn::IfThenZeroElse(
        vanishes, FastWithin(d, hn::IfThenZeroElse(vanishes, x), kNormalResultLimit<T>, fast, exact));
}

template <typename D, typename T = hn::TFromD<D>>
HWY_API hn::Vec<D> Exponential(D d, hn::Vec<D> x) {
    // Where every lane is within the range of normal results, as nearly always, none vanishes and none
    // needs the scalar exponential: Highway's alone gives the bits.
    if (HWY_LIKELY(hn::AllTrue(d, hn::Le(hn::Abs(x), hn::Set(d, kNormalResultLimit<T>)))))
        return hn::Exp(d, x);
    return ExponentialOfAny(d, x);
}

/// Logarithm() for any argument: zeros, infinities, NaN and subnormals included.
template <typename D, typename T = hn::TFromD<D>>
HWY_API hn::Vec<D> LogarithmOfAny(D d, hn::Vec<D> x) {
    const auto infinity = hn::Set(d, std::numeric_limits<T>::infinity());
    const auto nan = hn::Set(d, std::numeric_limits<T>::quiet_NaN());
    const auto ordinary = hn::And(hn::Gt(x, hn::Zero(d)), hn::Lt(x, infinity));
    const auto special = hn::IfThenElse(hn::Eq(x, hn::Zero(d)), hn::Neg(infinity),
                                        hn::IfThenElse(hn::Eq(x, infinity), infinity, nan));
    return hn::IfThenElse(ordinary, hn::Log(d, hn::IfThenElse(ordinary, x, hn::Set(d, 1))), special);
}

template <typename D, typename T = hn::TFromD<D>>
HWY_API hn::Vec<D> Logarithm(D d, hn::Vec<D> x) {
#if HWY_MAJOR == 1 && HWY_MINOR == 0
    // Where every lane is a positive, finite, normal number, as nearly always, Highway's logarithm has no
    // special case to take and its rescaling of subnormal arguments changes nothing: leaving both out keeps
    // the bits. The short way is an internal of Highway 1.0, so another version always takes the long one.
    const auto normal = hn::And(hn::Ge(x, hn::Set(d, std::numeric_limits<T>::min())),
                                hn::Lt(x, hn::Set(d, std::numeric_limits<T>::infinity())));
    if (HWY_LIKELY(hn::AllTrue(d, normal)))
        return hn::impl::Log<D, hn::Vec<D>, /*kAllowSubnormals=*/false>(d, x);
#endif
    return LogarithmOfAny(d, x);
}

/// As far as Highway's reduction of an angle to one period stays accurate.
inline constexpr int kReducibleRadians = 39000;

/// The polynomial can overshoot a crest by a rounding, which would make acos(x) or sqrt(1 - x * x) NaN.
template <typename D>
HWY_API hn::Vec<D> WithinUnitRange(D d, hn::Vec<D> v) {
    return hn::Clamp(v, hn::Set(d, -1), hn::Set(d, 1));
}

template <typename D, typename T = hn::TFromD<D>>
HWY_API hn::Vec<D> Sine(D d, hn::Vec<D> radians) {
    const auto fast = [d](auto v) HWY_ATTR { return WithinUnitRange(d, hn::Sin(d, v)); };
    const auto sine = FastWithin(d, radians, kReducibleRadians, fast, [](T v) { return std::sin(v); });
    return hn::IfThenElse(hn::Eq(radians, hn::Zero(d)), radians, sine);  // Keeps the sign of a zero.
}

template <typename D, typename T = hn::TFromD<D>>
HWY_API hn::Vec<D> Cosine(D d, hn::Vec<D> radians) {
    const auto fast = [d](auto v) HWY_ATTR { return WithinUnitRange(d, hn::Cos(d, v)); };
    const auto cosine = FastWithin(d, radians, kReducibleRadians, fast, [](T v) { return std::cos(v); });
    // The polynomial just misses 1.
    return hn::IfThenElse(hn::Eq(radians, hn::Zero(d)), hn::Set(d, 1), cosine);
}

/// atan2(y, x): the angle within the first octant, mirrored into the octant of the point.
template <typename D, typename T = hn::TFromD<D>>
HWY_API hn::Vec<D> Angle(D d, hn::Vec<D> y, hn::Vec<D> x) {
    constexpr T kPi = std::numbers::pi_v<T>;
    const auto one = hn::Set(d, 1);
    const auto width = hn::Abs(x);
    const auto height = hn::Abs(y);
    const auto steep = hn::Gt(height, width);
    const auto shorter = hn::IfThenElse(steep, width, height);
    const auto longer = hn::IfThenElse(steep, height, width);

    // The quotient fails for two infinities, which lie on the diagonal, and at the origin, of slope 0.
    auto slope = hn::IfThenElse(hn::Eq(shorter, longer), one, shorter / longer);
    slope = hn::IfThenZeroElse(hn::Eq(shorter + longer, hn::Zero(d)), slope);

    auto angle = hn::Atan(d, slope);
    angle = hn::IfThenElse(steep, hn::Set(d, kPi / 2) - angle, angle);
    const auto leftward = hn::Lt(hn::CopySignToAbs(one, x), hn::Zero(d));
    angle = hn::IfThenElse(leftward, hn::Set(d, kPi) - angle, angle);
    return hn::CopySign(angle, y);
}

}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
