/*
 * Vector loops that move each value toward its target, either a low pass output computed in the
 * same step or a given array. Highway includes the upper part once per instruction set, and the
 * functions under HWY_ONCE, compiled a single time, dispatch to one of those builds. Both loops
 * share MoveToward().
 */
#include <zerizizerid/denoise/detail/kernels/followers.h>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <zerizizerid/denoise/detail/kernels/followers.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace dsp::denoise::detail::HWY_NAMESPACE {

using namespace kivaccelerate::utility::HWY_NAMESPACE;

namespace {

// Picks the retention without a branch: for a positive excess the two products add up to excess *
// fall, for a negative one to excess * rise. With rise 0.2, fall 0.8 and target 1, value 3 gives 1
// + 2 * 0.5 + 2 * 0.3 = 2.6, and value -1 gives 1 - 2 * 0.5 + 2 * 0.3 = 0.6.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V MoveToward(D d, V value, V target, Retentions retentions) {
    const V excess = value - target;
    return target + (excess * hn::Set(d, (retentions.fall + retentions.rise) / 2) +
                     hn::Abs(excess) * hn::Set(d, (retentions.fall - retentions.rise) / 2));
}

void LowPassAndFollow(std::size_t count, const double* in, double* state, double* out, double b0, double b1,
                      double a1, Retentions retentions, double* followers) {
    ForEachVector<double>(count, [=](auto d, std::size_t i) HWY_ATTR {
        const auto previous = hn::LoadU(d, state + i);
        const auto next = hn::LoadU(d, in + i) - hn::Set(d, a1) * previous;
        // `previous` was loaded before this store, because the b1 term below still needs the old
        // state.
        hn::StoreU(next, d, state + i);
        const auto smooth = hn::Set(d, b0) * next + hn::Set(d, b1) * previous;
        hn::StoreU(smooth, d, out + i);
        // Follows `smooth` straight from the register, so the follower sees this step's output and
        // not that of the last.
        hn::StoreU(MoveToward(d, hn::LoadU(d, followers + i), smooth, retentions), d, followers + i);
    });
}

void FollowNonZero(std::size_t count, const double* targets, double* values, Retentions retentions) {
    ForEachVector<double>(count, [=](auto d, std::size_t i) HWY_ATTR {
        const auto value = hn::LoadU(d, values + i);
        const auto target = hn::LoadU(d, targets + i);
        // Highway's Ne is false for a NaN on some instruction sets, unlike !=, so a NaN target is kept by
        // testing for equality.
        const auto chosen = hn::IfThenElse(hn::Eq(target, hn::Zero(d)), value, target);
        // A finite value that is its own target has an excess of 0 and is stored back unchanged.
        hn::StoreU(MoveToward(d, value, chosen, retentions), d, values + i);
    });
}

}  // namespace
}  // namespace dsp::denoise::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dsp::denoise::detail {

void LowPassAndFollow(std::size_t count, const double* in, double* state, double* out, double b0, double b1,
                      double a1, Retentions retentions, double* followers) {
    KIVACCELERATE_DISPATCH(LowPassAndFollow)(count, in, state, out, b0, b1, a1, retentions, followers);
}

void FollowNonZero(std::size_t count, const double* targets, double* values, Retentions retentions) {
    KIVACCELERATE_DISPATCH(FollowNonZero)(count, targets, values, retentions);
}

}  // namespace dsp::denoise::detail
#endif
