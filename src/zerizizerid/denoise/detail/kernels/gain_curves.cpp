#include <zerizizerid/denoise/detail/kernels/gain_curves.h>

#include <algorithm>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <zerizizerid/denoise/detail/kernels/gain_curves.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/math_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace dsp::denoise::detail::HWY_NAMESPACE {

using namespace kivaccelerate::utility::HWY_NAMESPACE;

namespace {

// A whole vector of floats goes through each transcendental, as in the kernels of floats themselves; its
// doubles are two vectors of half as many lanes, or one on a machine of one lane.
using Floats = Wide<float>;
#if HWY_TARGET == HWY_SCALAR
using Doubles = hn::Rebind<double, Floats>;
#else
using Doubles = hn::Rebind<double, hn::Half<Floats>>;
#endif
using DoubleVec = hn::Vec<Doubles>;

/// Vectors that each step of a kernel below runs on before the next step (see StepByStep()).
constexpr std::size_t kVectors = 4;

struct Pair {
    DoubleVec lower, upper;
};

/// f(lanes...) for the lower and for the upper vectors.
template <typename F, typename... Pairs>
HWY_INLINE Pair Both(F f, const Pairs&... pairs) {
    return {f(pairs.lower...), f(pairs.upper...)};
}

HWY_INLINE bool HasUpper() {
    return hn::Lanes(Floats()) > hn::Lanes(Doubles());
}

/// Loads at most `available` elements; the remaining lanes are 0.
HWY_INLINE Pair LoadPair(std::size_t available, const double* from) {
    const Doubles d;
    const std::size_t lanes = hn::Lanes(d);
    const DoubleVec lower = LoadUpTo(available, d, from);
    return {lower,
            HasUpper() && available > lanes ? LoadUpTo(available - lanes, d, from + lanes) : hn::Zero(d)};
}

/// Stores at most `available` elements.
HWY_INLINE void StorePair(std::size_t available, const Pair& values, double* to) {
    const Doubles d;
    const std::size_t lanes = hn::Lanes(d);
    StoreUpTo(available, values.lower, d, to);
    if (HasUpper() && available > lanes) StoreUpTo(available - lanes, values.upper, d, to + lanes);
}

/// Calls step(i, available) for the vectors of d that cover `count` elements from i on: `available` is a
/// whole vector for all but a last partial one, so that the loads and stores of the others test nothing.
template <typename D = Floats, typename Step>
HWY_INLINE void ForEachUpTo(std::size_t count, Step step) {
    const std::size_t lanes = hn::Lanes(D());
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) step(i, lanes);
    if (i < count) step(i, count - i);
}

/// Rounded as Convert() rounds.
HWY_INLINE hn::Vec<Floats> ToSingle(const Pair& values) {
    const Floats df;
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    // Highway's portable DemoteTo saturates where the hardware overflows to infinity.
    const Doubles d;
    double wide[2 * hn::MaxLanes(d)];
    hn::StoreU(values.lower, d, wide);
    hn::StoreU(values.upper, d, wide + hn::Lanes(d));
    float single[hn::MaxLanes(df)];
    for (std::size_t k = 0; k < hn::Lanes(df); ++k) single[k] = static_cast<float>(wide[k]);
    return hn::LoadU(df, single);
#else
    const hn::Half<Floats> half;
    return hn::Combine(df, hn::DemoteTo(half, values.upper), hn::DemoteTo(half, values.lower));
#endif
}

HWY_INLINE Pair FromSingle(hn::Vec<Floats> values) {
    const Doubles d;
#if HWY_TARGET == HWY_SCALAR
    const DoubleVec v = hn::PromoteTo(d, values);
    return {v, v};
#else
    const hn::Half<Floats> half;
    return {hn::PromoteTo(d, hn::LowerHalf(half, values)), hn::PromoteTo(d, hn::UpperHalf(half, values))};
#endif
}

/// e^x through single precision, for x already scaled.
HWY_INLINE Pair SplitExp(const Pair& x) {
    const Doubles d;
    const auto single = ToSingle(x);
    const Pair rounded = FromSingle(single);
    const Pair exponential = FromSingle(Exponential(Floats(), single));
    return Both([d](auto e, auto whole, auto part)
                    HWY_ATTR { return e * (hn::Set(d, 1.0) + (whole - part)); },
                exponential, x, rounded);
}

HWY_INLINE Pair Scaled(const Pair& values, double factor) {
    return Both([factor](auto v) HWY_ATTR { return v * hn::Set(Doubles(), factor); }, values);
}

void ExpInSingle(std::size_t count, const double* src, double* dst, double scale) {
    ForEachUpTo(count, [&](std::size_t i, std::size_t available) KIVACCELERATE_STEP {
        StorePair(available, SplitExp(Scaled(LoadPair(available, src + i), scale)), dst + i);
    });
}

void FollowExpInSingle(std::size_t count, const double* src, double* envelope, double scale, double factor,
                       double meanRetention, double halfRange) {
    const Doubles d;
    const auto follow = [&](auto value, auto target) HWY_ATTR {
        const auto excess = value - target;
        return target + (excess * hn::Set(d, meanRetention) + hn::Abs(excess) * hn::Set(d, halfRange));
    };
    ForEachUpTo(count, [&](std::size_t i, std::size_t available) KIVACCELERATE_STEP {
        const Pair target = Scaled(SplitExp(Scaled(LoadPair(available, src + i), scale)), factor);
        StorePair(available, Both(follow, LoadPair(available, envelope + i), target), envelope + i);
    });
}

void PowerInSingle(std::size_t count, const double* bases, double* powers, float exponent) {
    const Floats df;
    const auto factor = hn::Set(df, exponent);
    StepByStep<kVectors, hn::Vec<Floats>>(
        df, count,
        [&](auto& exponentOfE, Place at) KIVACCELERATE_STEP {
            exponentOfE = Logarithm(df, ToSingle(LoadPair(at.available, bases + at.start))) * factor;
        },
        [&](auto& exponentOfE, Place at) KIVACCELERATE_STEP {
            StorePair(at.available, FromSingle(Exponential(df, exponentOfE)), powers + at.start);
        });
}

/// Elements that DepthExpInSingle() takes at a time, for the single-precision powers in a row of its own. The
/// row takes whole vectors, so it holds a whole number of them.
constexpr std::size_t kDepthStretch = 512;
static_assert(kDepthStretch % hn::MaxLanes(Floats()) == 0);

void DepthExpInSingle(std::size_t count, const double* powered, const double* ratios, double* gains,
                      const DepthCurve& c) {
    const Doubles d;
    const DoubleVec one = hn::Set(d, 1.0);
    const DoubleVec limit = hn::Set(d, c.limit);
    const DoubleVec least = hn::Set(d, c.leastRatio);
    const Floats df;
    const auto exponent = hn::Set(df, c.exponent);
    const auto oneOfFloats = hn::Set(df, 1.0f);
    // In three passes, the unsteadiness, the depth and the gain: each loop then keeps its constants in
    // registers, which makes them faster together than one loop of all. The unsteadiness stays a float, which
    // it is, and its limit to 1 is the same in either width. Whole vectors of it are stored, those of a last
    // partial vector from lanes of 0.
    HWY_ALIGN float unsteadiness[kDepthStretch];
    for (std::size_t from = 0; from < count; from += kDepthStretch) {
        const std::size_t stretch = std::min(count - from, kDepthStretch);
        // The power, a logarithm and then an exponential, goes a group of vectors at a time.
        StepByStep<kVectors, hn::Vec<Floats>>(
            df, stretch,
            [&](auto& exponentOfE, Place at) KIVACCELERATE_STEP {
                const auto bases =
                    ToSingle(Scaled(LoadPair(at.available, powered + from + at.start), c.powerScale));
                exponentOfE = Logarithm(df, bases) * exponent;
            },
            [&](auto& exponentOfE, Place at) KIVACCELERATE_STEP {
                const auto power = Exponential(df, exponentOfE);
                hn::Store(hn::IfThenElse(hn::Lt(oneOfFloats, power), oneOfFloats, power), df,
                          unsteadiness + at.start);
            });
        ForEachUpTo(stretch, [&](std::size_t i, std::size_t available) KIVACCELERATE_STEP {
            const Pair r = LoadPair(available, ratios + from + i);
            const Pair power = FromSingle(hn::Load(df, unsteadiness + i));
            const auto depthOf = [&](auto ratio, auto unsteady) HWY_ATTR {
                const auto scaled = ratio * hn::Set(d, c.ratioScale);
                const auto clear = hn::IfThenElse(hn::Gt(least, scaled), least, scaled);
                const auto doubt = hn::Set(d, c.slope) * (clear - least);
                const auto depth =
                    (one - doubt) * hn::Set(d, c.ratioDepth) + hn::Set(d, c.powerDepth) * (one - unsteady);
                const auto usable = hn::IfThenElse(hn::Eq(depth, hn::Zero(d)), one, depth);
                return hn::IfThenElse(hn::Gt(limit, ratio), usable, one);
            };
            StorePair(available, Scaled(Both(depthOf, r, power), c.depthScale), gains + from + i);
        });
    }
    ForEachUpTo(count, [&](std::size_t i, std::size_t available) KIVACCELERATE_STEP {
        StorePair(available, SplitExp(Scaled(LoadPair(available, gains + i), c.expScale)), gains + i);
    });
}

void RaisedHeightBlend(std::size_t count, const double* reference, const double* profile, const double* floor,
                       double* out, double lowFactor) {
    const auto blend = [lowFactor](auto d, auto level, auto p, auto least) HWY_ATTR {
        const auto one = hn::Set(d, 1.0);
        const auto low = p * hn::Set(d, lowFactor);
        const auto height = Smaller(Larger((level - low) / (p - low), hn::Zero(d)), one);
        const auto root = hn::Sqrt(hn::Sqrt(height));
        return one - (one - least) * (one - height * root);
    };
    Map(count, out, blend, reference, profile, floor);
}

void SquaredExcessOverLn(std::size_t count, const double* level, const double* values, double* out,
                         double scale, double offset, double highest) {
    // The logarithms in a loop of their own, which is faster than one loop of everything.
    const Wide<double> wide;
    ForEachUpTo<Wide<double>>(count, [&](std::size_t i, std::size_t available) KIVACCELERATE_STEP {
        const auto db = Logarithm(wide, LoadUpTo(available, wide, values + i)) * hn::Set(wide, scale);
        StoreUpTo(available, db, wide, out + i);
    });
    const auto squared = [offset, highest](auto d, auto lifted, auto db) HWY_ATTR {
        const auto excess =
            Smaller(Larger((lifted - db) + hn::Set(d, offset), hn::Zero(d)), hn::Set(d, highest));
        return excess * excess;
    };
    Map(count, out, squared, level, static_cast<const double*>(out));
}

void FallWithAdaptedRetention(std::size_t count, const double* target, double* values, double* retention,
                              const double* wanted, double meanRetention, double halfRange) {
    ForEachVector<double>(count, [=](auto d, std::size_t i) HWY_ATTR {
        const auto goal = hn::LoadU(d, target + i);
        const auto value = hn::LoadU(d, values + i);
        const auto kept = hn::LoadU(d, retention + i);
        const auto want = hn::LoadU(d, wanted + i);
        const auto excess = kept - want;
        const auto adapted =
            want + (excess * hn::Set(d, meanRetention) + hn::Abs(excess) * hn::Set(d, halfRange));
        const auto rising = hn::Gt(goal, value);
        const auto now = hn::IfThenElse(rising, kept, adapted);
        const auto fallen = value * now + goal * (hn::Set(d, 1.0) - now);
        hn::StoreU(now, d, retention + i);
        hn::StoreU(hn::IfThenElse(hn::Gt(goal, fallen), goal, fallen), d, values + i);
    });
}

void RampToPlateau(std::size_t count, const double* gains, double* mapped, float deepest, float plateau,
                   float rampStart, float rampEnd) {
    const Floats df;
    const auto low = hn::Set(df, deepest);
    const auto flat = hn::Set(df, plateau);
    const auto start = hn::Set(df, rampStart);
    const auto end = hn::Set(df, rampEnd);
    const auto one = hn::Set(df, 1.0f);
    ForEachUpTo(count, [&](std::size_t i, std::size_t available) KIVACCELERATE_STEP {
        const auto gain = ToSingle(LoadPair(available, gains + i));
        const auto along = (gain - start) / (end - start);
        const auto ramped = (one - along) * flat + along * gain;
        const auto raised = hn::IfThenElse(hn::Lt(gain, low), low, gain);
        const auto flattened = hn::IfThenElse(hn::Gt(gain, flat), flat, raised);
        const auto belowEnd = hn::IfThenElse(hn::Gt(gain, start), ramped, flattened);
        StorePair(available, FromSingle(hn::IfThenElse(hn::Gt(gain, end), gain, belowEnd)), mapped + i);
    });
}

}  // namespace
}  // namespace dsp::denoise::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dsp::denoise::detail {

void ExpInSingle(std::size_t count, const double* src, double* dst, double scale) {
    KIVACCELERATE_DISPATCH(ExpInSingle)(count, src, dst, scale);
}

void FollowExpInSingle(std::size_t count, const double* src, double* envelope, double scale, double factor,
                       double meanRetention, double halfRange) {
    KIVACCELERATE_DISPATCH(FollowExpInSingle)(count, src, envelope, scale, factor, meanRetention, halfRange);
}

void PowerInSingle(std::size_t count, const double* bases, double* powers, float exponent) {
    KIVACCELERATE_DISPATCH(PowerInSingle)(count, bases, powers, exponent);
}

void DepthExpInSingle(std::size_t count, const double* powered, const double* ratios, double* gains,
                      const DepthCurve& c) {
    KIVACCELERATE_DISPATCH(DepthExpInSingle)(count, powered, ratios, gains, c);
}

void RaisedHeightBlend(std::size_t count, const double* reference, const double* profile, const double* floor,
                       double* out, double lowFactor) {
    KIVACCELERATE_DISPATCH(RaisedHeightBlend)(count, reference, profile, floor, out, lowFactor);
}

void SquaredExcessOverLn(std::size_t count, const double* level, const double* values, double* out,
                         double scale, double offset, double highest) {
    KIVACCELERATE_DISPATCH(SquaredExcessOverLn)(count, level, values, out, scale, offset, highest);
}

void FallWithAdaptedRetention(std::size_t count, const double* target, double* values, double* retention,
                              const double* wanted, double meanRetention, double halfRange) {
    KIVACCELERATE_DISPATCH(FallWithAdaptedRetention)
    (count, target, values, retention, wanted, meanRetention, halfRange);
}

void RampToPlateau(std::size_t count, const double* gains, double* mapped, float deepest, float plateau,
                   float rampStart, float rampEnd) {
    KIVACCELERATE_DISPATCH(RampToPlateau)(count, gains, mapped, deepest, plateau, rampStart, rampEnd);
}

}  // namespace dsp::denoise::detail
#endif
