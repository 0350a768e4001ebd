#include <kivaccelerate/selection.h>

#include <cstdint>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <kivaccelerate/selection.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

// For each mask of four 64-bit lanes, the pairs of 32-bit lanes that bring the lanes it holds first, in
// order. Highway's own compression builds its table on the stack at every call.
struct PackTable {
    alignas(32) std::uint32_t lanes[16][8] = {};

    constexpr PackTable() {
        for (std::uint32_t mask = 0; mask < 16; ++mask) {
            std::uint32_t next = 0;
            for (std::uint32_t lane = 0; lane < 4; ++lane) {
                if ((mask >> lane & 1) == 0) continue;
                lanes[mask][2 * next] = 2 * lane;
                lanes[mask][2 * next++ + 1] = 2 * lane + 1;
            }
        }
    }
};
constexpr PackTable kPackFour;

// The lanes of `v` where `keep` holds, first and in order; the rest is undefined.
template <class D, class V, class M>
HWY_INLINE V Pack(D d, V v, M keep, unsigned bits) {
    if constexpr (hn::MaxLanes(D()) == 4 && sizeof(hn::TFromD<D>) == 8) {
        const hn::Repartition<std::uint32_t, D> du;
        const auto order = hn::SetTableIndices(du, kPackFour.lanes[bits]);
        return hn::BitCast(d, hn::TableLookupLanes(hn::BitCast(du, v), order));
    } else {
        return hn::Compress(v, keep);
    }
}

std::size_t ListAboveOffset(std::size_t count, const double* values, const double* bounds, double offset,
                            std::size_t* indices, double* limits) {
    static_assert(sizeof(std::size_t) == sizeof(std::uint64_t));
    std::size_t listed = 0;
    ForEachVector<double>(
        count, [&listed, values, bounds, offset, indices, limits](auto d, std::size_t i) HWY_ATTR {
            const hn::Rebind<std::uint64_t, decltype(d)> du;
            const auto limit = hn::LoadU(d, bounds + i) + hn::Set(d, offset);
            const auto above = hn::Gt(hn::LoadU(d, values + i), limit);
            std::uint8_t bits[8] = {};
            hn::StoreMaskBits(d, above, bits);
            // A whole vector goes to the next places, those that pass first. No more than
            // `i` are listed before it, so it ends within the first `count` elements; the
            // next vector writes over what is past them.
            hn::StoreU(Pack(d, limit, above, bits[0]), d, limits + listed);
            hn::StoreU(Pack(du, hn::Iota(du, 0) + hn::Set(du, i), hn::RebindMask(du, above), bits[0]), du,
                       reinterpret_cast<std::uint64_t*>(indices + listed));
            listed += hn::CountTrue(d, above);
        });
    return listed;
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

std::size_t ListAboveOffset(std::size_t count, const double* values, const double* bounds, double offset,
                            std::size_t* indices, double* limits) {
    return KIVACCELERATE_DISPATCH(ListAboveOffset)(count, values, bounds, offset, indices, limits);
}

}  // namespace kivaccelerate::utility
#endif
