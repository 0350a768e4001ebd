/*
 * Reduces an array to one number by folding its vectors into running totals. The reductions hand
 * Fold() a step, which takes in one vector, and a rule, which supplies the starting value and
 * joins partial totals. Fold() runs three vector widths in turn, each going on from the index
 * where the last one stopped. The vector code is compiled once for each target; the public
 * functions at the end are compiled once and dispatch to it.
 */
#include <kivaccelerate/statistics.h>

#include <algorithm>
#include <cmath>
#include <limits>

// clang-format off
#undef HWY_TARGET_INCLUDE
// Names this very file, which foreach_target.h includes again for each further target; that header
// must therefore stay ahead of the vector code.
#define HWY_TARGET_INCLUDE <kivaccelerate/statistics.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

template <typename T>
struct Adding {
    static constexpr T kNeutral = 0;
    static T Join(T a, T b) { return a + b; }
    template <typename V>
    static V Join(V a, V b) {
        return a + b;
    }
    template <typename D>
    static T JoinLanes(D d, hn::Vec<D> v) {
        return hn::GetLane(hn::SumOfLanes(d, v));
    }
};

template <typename T>
struct Maximising {
    // An untouched strand holds -infinity and so cannot win against a number.
    static constexpr T kNeutral = -std::numeric_limits<T>::infinity();
    static T Join(T a, T b) { return std::max(a, b); }
    template <typename V>
    static V Join(V a, V b) {
        return hn::Max(a, b);
    }
    template <typename D>
    static T JoinLanes(D d, hn::Vec<D> v) {
        return hn::GetLane(hn::MaxOfLanes(d, v));
    }
};

/// Folds as many whole vectors as lie between `next` and `count` into `result`, and moves `next` past them.
template <typename Rule, typename D, typename Step>
HWY_API void FoldVectors(D d, std::size_t& next, std::size_t count, Step step, hn::TFromD<D>& result) {
    const std::size_t lanes = hn::Lanes(d);
    // Leaves `result` alone when not even one vector fits, as for an empty array.
    if (next + lanes > count) return;
    auto total = hn::Set(d, Rule::kNeutral);
    // With 8 lanes and 45 elements, the strands take 0 to 31, the loop after them takes 32 to 39,
    // and `next` stays at 40 for a narrower vector.
    if (next + 4 * lanes <= count) {
        // Four strands hide the latency of a step.
        auto second = total, third = total, fourth = total;
        for (; next + 4 * lanes <= count; next += 4 * lanes) {
            total = step(d, total, next);
            second = step(d, second, next + lanes);
            third = step(d, third, next + 2 * lanes);
            fourth = step(d, fourth, next + 3 * lanes);
        }
        total = Rule::Join(Rule::Join(total, second), Rule::Join(third, fourth));
    }
    for (; next + lanes <= count; next += lanes) total = step(d, total, next);
    // `result` already holds what the earlier widths gave, so it is joined, not overwritten.
    result = Rule::Join(result, Rule::JoinLanes(d, total));
}

/// Runs total = step(d, total, i) over `count` elements, and joins the partial totals by `Rule`.
template <template <typename> typename Rule, typename T, typename Step>
HWY_API T Fold(std::size_t count, Step step) {
    T result = Rule<T>::kNeutral;
    std::size_t next = 0;
    // The order matters: each call takes whole vectors only, so the last needs vectors of one lane
    // to finish the remainder without reading past the end.
    FoldVectors<Rule<T>>(Wide<T>(), next, count, step, result);
    FoldVectors<Rule<T>>(Narrow<T>(), next, count, step, result);
    FoldVectors<Rule<T>>(Single<T>(), next, count, step, result);
    return result;
}

template <typename D>
HWY_API hn::Vec<D> LoadAsDouble(D d, const float* x) {
    // Rebind keeps the lane count, so this reads as many floats as `d` has doubles.
    return hn::PromoteTo(d, hn::LoadU(hn::Rebind<float, D>(), x));
}

template <typename T>
T Sum(std::size_t count, const T* x) {
    return Fold<Adding, T>(
        count, [x](auto d, auto sum, std::size_t i) HWY_ATTR { return sum + hn::LoadU(d, x + i); });
}

template <typename T>
T DotProduct(std::size_t count, const T* a, const T* b) {
    return Fold<Adding, T>(count, [a, b](auto d, auto sum, std::size_t i) HWY_ATTR {
        return hn::MulAdd(hn::LoadU(d, a + i), hn::LoadU(d, b + i), sum);
    });
}

double SumInDouble(std::size_t count, const float* x) {
    return Fold<Adding, double>(
        count, [x](auto d, auto sum, std::size_t i) HWY_ATTR { return sum + LoadAsDouble(d, x + i); });
}

double SumOfSquaresAbout(std::size_t count, const float* x, double centre) {
    return Fold<Adding, double>(count, [x, centre](auto d, auto sum, std::size_t i) HWY_ATTR {
        const auto deviation = LoadAsDouble(d, x + i) - hn::Set(d, centre);
        return hn::MulAdd(deviation, deviation, sum);
    });
}

template <typename T, typename Measure>
HWY_API T Largest(std::size_t count, const T* x, Measure measure) {
    // NaN has to be dropped in this step: Maximising::Join() uses hn::Max, whose answer for NaN
    // varies with the target, and is meant for partial totals only.
    return Fold<Maximising, T>(count, [x, measure](auto d, auto largest, std::size_t i)
                                          HWY_ATTR { return Larger(largest, measure(hn::LoadU(d, x + i))); });
}

template <typename T>
T Max(std::size_t count, const T* x) {
    // Without the test an empty array would give the starting value, -infinity.
    return count == 0 ? 0 : Largest(count, x, [](auto v) HWY_ATTR { return v; });
}

template <typename T>
T Min(std::size_t count, const T* x) {
    // For 3 and -2 the negated values are -3 and 2, the largest is 2, and negating it back gives
    // -2.
    return count == 0 ? 0 : -Largest(count, x, [](auto v) HWY_ATTR { return hn::Neg(v); });
}

float MaxAbs(std::size_t count, const float* x) {
    // The 0 replaces the -infinity left by an empty array or one of NaNs, so the count needs no
    // test.
    return std::max(0.0f, Largest(count, x, [](auto v) HWY_ATTR { return hn::Abs(v); }));
}

std::size_t FirstIndexOrZero(std::size_t count, const float* x, float value) {
    std::size_t i = 0;
    for (const Wide<float> d; i + hn::Lanes(d) <= count; i += hn::Lanes(d)) {
        // FindFirstTrue gives the lowest matching lane, or -1 when there is none.
        const auto lane = hn::FindFirstTrue(d, hn::Eq(hn::LoadU(d, x + i), hn::Set(d, value)));
        if (lane >= 0) return i + static_cast<std::size_t>(lane);
    }
    for (; i < count; ++i)
        if (x[i] == value) return i;
    return 0;
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

float Sum(std::size_t count, const float* x) {
    return KIVACCELERATE_DISPATCH(Sum<float>)(count, x);
}
double Sum(std::size_t count, const double* x) {
    return KIVACCELERATE_DISPATCH(Sum<double>)(count, x);
}

float DotProduct(std::size_t count, const float* a, const float* b) {
    return KIVACCELERATE_DISPATCH(DotProduct<float>)(count, a, b);
}
double DotProduct(std::size_t count, const double* a, const double* b) {
    return KIVACCELERATE_DISPATCH(DotProduct<double>)(count, a, b);
}

double SumOfSquares(std::size_t count, const float* x) {
    return KIVACCELERATE_DISPATCH(SumOfSquaresAbout)(count, x, 0.0);
}

float NormL2(std::size_t count, const float* x) {
    // The squares stay in double until the root is taken: 3e20 and 4e20 give 5e20, though their
    // squares exceed the float range.
    return static_cast<float>(std::sqrt(SumOfSquares(count, x)));
}

float StdDev(std::size_t count, const float* x) {
    // Also keeps the divisor count - 1 from being 0, or from wrapping round for an empty array.
    if (count < 2) return 0;
    // The mean needs a pass of its own first: 1, 2, 3, 4 have mean 2.5 and scatter 5, so the
    // result is the root of 5 / 3, about 1.29.
    const double mean = KIVACCELERATE_DISPATCH(SumInDouble)(count, x) / static_cast<double>(count);
    const double scatter = KIVACCELERATE_DISPATCH(SumOfSquaresAbout)(count, x, mean);
    return static_cast<float>(std::sqrt(scatter / static_cast<double>(count - 1)));
}

float Max(std::size_t count, const float* x) {
    return KIVACCELERATE_DISPATCH(Max<float>)(count, x);
}
double Max(std::size_t count, const double* x) {
    return KIVACCELERATE_DISPATCH(Max<double>)(count, x);
}

float Min(std::size_t count, const float* x) {
    return KIVACCELERATE_DISPATCH(Min<float>)(count, x);
}
double Min(std::size_t count, const double* x) {
    return KIVACCELERATE_DISPATCH(Min<double>)(count, x);
}

float MaxAbs(std::size_t count, const float* x) {
    return KIVACCELERATE_DISPATCH(MaxAbs)(count, x);
}

std::size_t MaxIndex(std::size_t count, const float* x, float* maxOut) {
    // Max() returns the value of an element, so the search for an equal one finds it: 1, 5, 5
    // gives index 1. With nothing but NaNs it looks for -infinity in vain and gives 0.
    const float largest = Max(count, x);
    if (maxOut) *maxOut = largest;
    return KIVACCELERATE_DISPATCH(FirstIndexOrZero)(count, x, largest);
}

}  // namespace kivaccelerate::utility
#endif
