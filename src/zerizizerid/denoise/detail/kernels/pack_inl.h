// Packing the lanes that pass a test to the front of a vector, for lists built a vector at a time. Highway
// includes this once for each instruction set, hence the toggling guard.
#if defined(ZERIZIZERID_DENOISE_PACK_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef ZERIZIZERID_DENOISE_PACK_INL_H
#undef ZERIZIZERID_DENOISE_PACK_INL_H
#else
#define ZERIZIZERID_DENOISE_PACK_INL_H
#endif

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace dsp::denoise::detail::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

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
inline constexpr PackTable kPackFour;

// The lanes of `v` where `keep` holds, first and in order; the rest is undefined.
template <class D, class V, class M>
HWY_API V Pack(D d, V v, M keep, unsigned bits) {
    if constexpr (hn::MaxLanes(D()) == 4 && sizeof(hn::TFromD<D>) == 8) {
        const hn::Repartition<std::uint32_t, D> du;
        const auto order = hn::SetTableIndices(du, kPackFour.lanes[bits]);
        return hn::BitCast(d, hn::TableLookupLanes(hn::BitCast(du, v), order));
    } else {
        return hn::Compress(v, keep);
    }
}

// The lanes of `keep`, lane k as bit k; only the first four are used.
template <class D, class M>
HWY_API unsigned LaneBits(D d, M keep) {
    std::uint8_t bits[8] = {};
    hn::StoreMaskBits(d, keep, bits);
    return bits[0];
}

// Writes first + k for each lane k where `keep` holds to `out`, in order, as a whole vector of indices.
template <class D, class M>
HWY_API void StoreIndices(D /*d*/, std::size_t first, M keep, unsigned bits, std::size_t* out) {
    static_assert(sizeof(std::size_t) == sizeof(std::uint64_t));
    const hn::Rebind<std::uint64_t, D> du;
    hn::StoreU(Pack(du, hn::Iota(du, 0) + hn::Set(du, first), hn::RebindMask(du, keep), bits), du,
               reinterpret_cast<std::uint64_t*>(out));
}

}  // namespace dsp::denoise::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
