#include <zerizizerid/denoise/detail/kernels/selective.h>

#include <cmath>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <zerizizerid/denoise/detail/kernels/selective.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
#include <zerizizerid/denoise/detail/kernels/pack_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace dsp::denoise::detail::HWY_NAMESPACE {

using namespace kivaccelerate::utility::HWY_NAMESPACE;

namespace {

void DivideWhereGreater(std::size_t count, const float* tested, float level, const float* divisors,
                        float* io) {
    // The quotients that are not kept may be anything, infinities and NaN among them; no lane traps.
    ForEachVector<float>(count, [=](auto d, std::size_t i) HWY_ATTR {
        const auto value = hn::LoadU(d, io + i);
        const auto divide = hn::Gt(hn::LoadU(d, tested + i), hn::Set(d, level));
        hn::StoreU(hn::IfThenElse(divide, value / hn::LoadU(d, divisors + i), value), d, io + i);
    });
}

void FollowDiscountedAboveFloor(std::size_t count, const float* values, const float* measures,
                                const DiscountedFollow& rule, float* followers) {
    const float keep = (rule.fall + rule.rise) / 2;
    const float keepBySize = (rule.fall - rule.rise) / 2;
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    // Highway's portable DemoteTo saturates where the hardware would not; this is the loop itself.
    for (std::size_t i = 0; i < count; ++i) {
        const float ratio = measures[i] / rule.full;
        const double r = 1.0f < ratio ? 1.0f : ratio;
        const float target = (rule.floor < values[i] ? values[i] : rule.floor) *
                             static_cast<float>(r * r * rule.scale + rule.offset);
        const float excess = followers[i] - target;
        followers[i] = target + (excess * keep + std::abs(excess) * keepBySize);
    }
#else
    // A double vector at a time, with the floats of as many lanes beside it.
    ForEachVector<double>(count, [=, &rule](auto d, std::size_t i) HWY_ATTR {
        const hn::Rebind<float, decltype(d)> f;
        const auto ratio = Smaller(hn::LoadU(f, measures + i) / hn::Set(f, rule.full), hn::Set(f, 1.0f));
        const auto r = hn::PromoteTo(d, ratio);
        const auto discount = hn::DemoteTo(f, r * r * hn::Set(d, rule.scale) + hn::Set(d, rule.offset));
        const auto target = Larger(hn::Set(f, rule.floor), hn::LoadU(f, values + i)) * discount;
        const auto excess = hn::LoadU(f, followers + i) - target;
        hn::StoreU(target + (excess * hn::Set(f, keep) + hn::Abs(excess) * hn::Set(f, keepBySize)), f,
                   followers + i);
    });
#endif
}

std::size_t ListAboveOffset(std::size_t count, const double* values, const double* bounds, double offset,
                            std::size_t* indices, double* limits) {
    std::size_t listed = 0;
    ForEachVector<double>(count,
                          [&listed, values, bounds, offset, indices, limits](auto d, std::size_t i) HWY_ATTR {
                              const auto limit = hn::LoadU(d, bounds + i) + hn::Set(d, offset);
                              const auto above = hn::Gt(hn::LoadU(d, values + i), limit);
                              const unsigned bits = LaneBits(d, above);
                              // A whole vector goes to the next places, those that pass first. No more than
                              // `i` are listed before it, so it ends within the first `count` elements; the
                              // next vector writes over what is past them.
                              hn::StoreU(Pack(d, limit, above, bits), d, limits + listed);
                              StoreIndices(d, i, above, bits, indices + listed);
                              listed += hn::CountTrue(d, above);
                          });
    return listed;
}

}  // namespace
}  // namespace dsp::denoise::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dsp::denoise::detail {

void DivideWhereGreater(std::size_t count, const float* tested, float level, const float* divisors,
                        float* io) {
    KIVACCELERATE_DISPATCH(DivideWhereGreater)(count, tested, level, divisors, io);
}

void FollowDiscountedAboveFloor(std::size_t count, const float* values, const float* measures,
                                const DiscountedFollow& rule, float* followers) {
    KIVACCELERATE_DISPATCH(FollowDiscountedAboveFloor)(count, values, measures, rule, followers);
}

std::size_t ListAboveOffset(std::size_t count, const double* values, const double* bounds, double offset,
                            std::size_t* indices, double* limits) {
    return KIVACCELERATE_DISPATCH(ListAboveOffset)(count, values, bounds, offset, indices, limits);
}

}  // namespace dsp::denoise::detail
#endif
