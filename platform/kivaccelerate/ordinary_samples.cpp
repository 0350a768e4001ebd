#include <kivaccelerate/ordinary_samples.h>

#include <algorithm>
#include <cstdint>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <kivaccelerate/ordinary_samples.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
#include <kivaccelerate/detail/ordinary_samples_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

/// Tests as many whole vectors of `d` as lie between `next` and `count`, and moves `next` past them. The
/// masks are joined without a branch: a block is almost always ordinary, and then every lane is read anyway.
template <typename D>
HWY_INLINE bool OrdinaryVectors(D d, const float* x, std::size_t& next, std::size_t count) {
    auto ordinary = hn::FirstN(d, hn::Lanes(d));
    for (; next + hn::Lanes(d) <= count; next += hn::Lanes(d))
        ordinary = hn::And(ordinary, IsOrdinary(d, hn::LoadU(d, x + next)));
    return hn::AllTrue(d, ordinary);
}

// Four vectors a turn keep the loop bound by its loads wherever the linker puts it: with one a turn, the
// same code ran at half the speed when the loop straddled a 64-byte line of code.
bool AllOrdinary(std::size_t count, const float* x) {
    const Wide<float> d;
    const std::size_t lanes = hn::Lanes(d);
    auto ordinary = hn::FirstN(d, lanes);
    std::size_t next = 0;
    for (; next + 4 * lanes <= count; next += 4 * lanes) {
        const auto first =
            hn::And(IsOrdinary(d, hn::LoadU(d, x + next)), IsOrdinary(d, hn::LoadU(d, x + next + lanes)));
        const auto second = hn::And(IsOrdinary(d, hn::LoadU(d, x + next + 2 * lanes)),
                                    IsOrdinary(d, hn::LoadU(d, x + next + 3 * lanes)));
        ordinary = hn::And(ordinary, hn::And(first, second));
    }
    const bool unrolled = hn::AllTrue(d, ordinary);
    const bool wide = OrdinaryVectors(d, x, next, count);
    const bool narrow = OrdinaryVectors(Narrow<float>(), x, next, count);
    const bool single = OrdinaryVectors(Single<float>(), x, next, count);
    return unrolled && wide && narrow && single;
}

// A host's buffers are often only 16-byte aligned, and a store across two cache lines costs two: so the first
// few samples bring `dst` to a vector boundary. Four loads go ahead of their stores, so that the loop seldom
// waits on a store of its own.
void CopyOrdinary(std::size_t count, const float* src, float* dst) {
    const auto ordinary = [](auto d, auto x) HWY_ATTR { return hn::IfThenElseZero(IsOrdinary(d, x), x); };
    const Wide<float> d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(dst) / sizeof(float) % lanes;
    std::size_t i = std::min(count, misaligned == 0 ? 0 : lanes - misaligned);
    Map(i, dst, ordinary, src);
    for (; i + 4 * lanes <= count; i += 4 * lanes) {
        const auto x0 = hn::LoadU(d, src + i);
        const auto x1 = hn::LoadU(d, src + i + lanes);
        const auto x2 = hn::LoadU(d, src + i + 2 * lanes);
        const auto x3 = hn::LoadU(d, src + i + 3 * lanes);
        hn::StoreU(ordinary(d, x0), d, dst + i);
        hn::StoreU(ordinary(d, x1), d, dst + i + lanes);
        hn::StoreU(ordinary(d, x2), d, dst + i + 2 * lanes);
        hn::StoreU(ordinary(d, x3), d, dst + i + 3 * lanes);
    }
    Map(count - i, dst + i, ordinary, src + i);
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

bool AllOrdinary(std::size_t count, const float* x) {
    return KIVACCELERATE_DISPATCH(AllOrdinary)(count, x);
}

void CopyOrdinary(std::size_t count, const float* src, float* dst) {
    KIVACCELERATE_DISPATCH(CopyOrdinary)(count, src, dst);
}

}  // namespace kivaccelerate::utility
#endif
