#include <kivaccelerate/selective.h>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <kivaccelerate/selective.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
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

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

void DivideWhereGreater(std::size_t count, const float* tested, float level, const float* divisors,
                        float* io) {
    KIVACCELERATE_DISPATCH(DivideWhereGreater)(count, tested, level, divisors, io);
}

}  // namespace kivaccelerate::utility
#endif
