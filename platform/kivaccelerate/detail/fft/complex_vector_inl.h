// A vector of complex numbers, and the ways in which the transforms keep them in memory.

#if defined(KIVACCELERATE_FFT_COMPLEX_VECTOR_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef KIVACCELERATE_FFT_COMPLEX_VECTOR_INL_H
#undef KIVACCELERATE_FFT_COMPLEX_VECTOR_INL_H
#else
#define KIVACCELERATE_FFT_COMPLEX_VECTOR_INL_H
#endif

#include <hwy/highway.h>

#include <array>
#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::detail::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

/// One complex number in each lane.
template <class D>
struct ComplexVec {
    hn::Vec<D> re, im;
};

template <class D>
HWY_INLINE ComplexVec<D> Times(const ComplexVec<D>& a, const ComplexVec<D>& b) {
    return {hn::NegMulAdd(a.im, b.im, hn::Mul(a.re, b.re)), hn::MulAdd(a.im, b.re, hn::Mul(a.re, b.im))};
}

template <class D>
HWY_INLINE ComplexVec<D> Reversed(const ComplexVec<D>& z) {
    if constexpr (hn::MaxLanes(D()) == 1)
        return z;
    else
        return {hn::Reverse(D(), z.re), hn::Reverse(D(), z.im)};
}

/// Whether a vector has two halves of 128 bits, in which interleaved pairs can be reordered cheaply
/// before the halves trade places.
template <class D>
inline constexpr bool kHalvedVector = hn::MaxLanes(D()) * sizeof(hn::TFromD<D>) == 32;

/// For kHalvedVector: the indices that gather the pairs of one vector into real parts, last pair first, in
/// the lower half, and imaginary parts likewise in the upper half.
template <class D>
constexpr auto PartsOfPairsReversed() {
    using Index = hwy::MakeSigned<hn::TFromD<D>>;
    constexpr std::size_t kPairs = hn::MaxLanes(D()) / 2;
    std::array<Index, 2 * kPairs> indices{};
    for (std::size_t k = 0; k < kPairs; ++k) {
        indices[k] = static_cast<Index>(2 * (kPairs - 1 - k));
        indices[kPairs + k] = static_cast<Index>(2 * (kPairs - 1 - k) + 1);
    }
    return indices;
}

/// For kHalvedVector: the indices that turn a vector of real parts, then imaginary parts, into pairs,
/// last first.
template <class D>
constexpr auto PairsReversed() {
    using Index = hwy::MakeSigned<hn::TFromD<D>>;
    constexpr std::size_t kPairs = hn::MaxLanes(D()) / 2;
    std::array<Index, 2 * kPairs> indices{};
    for (std::size_t pair = 0; pair < kPairs; ++pair) {
        indices[2 * pair] = static_cast<Index>(kPairs - 1 - pair);
        indices[2 * pair + 1] = static_cast<Index>(2 * kPairs - 1 - pair);
    }
    return indices;
}

/// The scalars in one packed row: a vector of real parts, then a vector of imaginary parts.
template <class D>
inline constexpr std::size_t kRowSize = 2 * hn::MaxLanes(D());

/// Reads aligned packed rows, by row number.
template <class D>
struct RowSource {
    const hn::TFromD<D>* rows;

    HWY_INLINE ComplexVec<D> Load(std::size_t row) const {
        const auto* re = rows + row * kRowSize<D>;
        return {hn::Load(D(), re), hn::Load(D(), re + hn::MaxLanes(D()))};
    }
};

template <class D>
HWY_INLINE void StoreRow(const ComplexVec<D>& z, hn::TFromD<D>* rows, std::size_t row) {
    auto* re = rows + row * kRowSize<D>;
    hn::Store(z.re, D(), re);
    hn::Store(z.im, D(), re + hn::MaxLanes(D()));
}

template <class D>
struct SplitSource {
    const hn::TFromD<D>* re;
    const hn::TFromD<D>* im;

    HWY_INLINE ComplexVec<D> Load(std::size_t point) const {
        return {hn::LoadU(D(), re + point), hn::LoadU(D(), im + point)};
    }

    HWY_INLINE ComplexVec<D> LoadReversed(std::size_t point) const { return Reversed(Load(point)); }
};

/// A sink that is not `Scaled` stores the values as they are, as a scale of 1 would, but without the work.
template <class D, bool Scaled = true>
struct SplitSink {
    hn::TFromD<D>* re;
    hn::TFromD<D>* im;
    hn::TFromD<D> scale = 1;

    HWY_INLINE void Store(const ComplexVec<D>& z, std::size_t point) const {
        if constexpr (Scaled) {
            hn::StoreU(hn::Mul(z.re, hn::Set(D(), scale)), D(), re + point);
            hn::StoreU(hn::Mul(z.im, hn::Set(D(), scale)), D(), im + point);
        } else {
            hn::StoreU(z.re, D(), re + point);
            hn::StoreU(z.im, D(), im + point);
        }
    }

    HWY_INLINE void StoreReversed(const ComplexVec<D>& z, std::size_t point) const {
        Store(Reversed(z), point);
    }
};

/// A conjugating source and a sink with an `imSign` of -1, both at once, turn the forward transform into
/// the inverse.
template <class D, bool Conjugating = false>
struct InterleavedSource {
    const hn::TFromD<D>* pairs;

    HWY_INLINE ComplexVec<D> Load(std::size_t point) const {
        hn::Vec<D> re, im;
        hn::LoadInterleaved2(D(), pairs + 2 * point, re, im);
        if constexpr (Conjugating) im = hn::Mul(im, hn::Set(D(), -1));
        return {re, im};
    }

    /// Load() with the lanes in reverse order.
    HWY_INLINE ComplexVec<D> LoadReversed(std::size_t point) const {
        if constexpr (kHalvedVector<D>) {
            const D d;
            static constexpr auto kIndices = PartsOfPairsReversed<D>();
            const auto indices = hn::SetTableIndices(d, kIndices.data());
            const auto* first = pairs + 2 * point;
            const hn::Vec<D> early = hn::TableLookupLanes(hn::LoadU(d, first), indices);
            const hn::Vec<D> late = hn::TableLookupLanes(hn::LoadU(d, first + hn::MaxLanes(d)), indices);
            hn::Vec<D> im = ConcatUpperUpper(d, early, late);
            if constexpr (Conjugating) im = hn::Mul(im, hn::Set(d, -1));
            return {ConcatLowerLower(d, early, late), im};
        } else {
            return Reversed(Load(point));
        }
    }
};

/// Unless `Scaled`, as with a scale and an `imSign` of 1.
template <class D, bool Scaled = true>
struct InterleavedSink {
    hn::TFromD<D>* pairs;
    hn::TFromD<D> scale = 1;
    hn::TFromD<D> imSign = 1;

    HWY_INLINE void Store(const ComplexVec<D>& z, std::size_t point) const {
        if constexpr (Scaled)
            hn::StoreInterleaved2(hn::Mul(z.re, hn::Set(D(), scale)),
                                  hn::Mul(z.im, hn::Set(D(), imSign * scale)), D(), pairs + 2 * point);
        else
            hn::StoreInterleaved2(z.re, z.im, D(), pairs + 2 * point);
    }

    /// Store() with the lanes in reverse order.
    HWY_INLINE void StoreReversed(const ComplexVec<D>& z, std::size_t point) const {
        if constexpr (kHalvedVector<D>) {
            const D d;
            static constexpr auto kIndices = PairsReversed<D>();
            const auto indices = hn::SetTableIndices(d, kIndices.data());
            hn::Vec<D> re = z.re, im = z.im;
            if constexpr (Scaled) {
                re = hn::Mul(re, hn::Set(d, scale));
                im = hn::Mul(im, hn::Set(d, imSign * scale));
            }
            auto* first = pairs + 2 * point;
            hn::StoreU(hn::TableLookupLanes(ConcatUpperUpper(d, im, re), indices), d, first);
            hn::StoreU(hn::TableLookupLanes(ConcatLowerLower(d, im, re), indices), d,
                       first + hn::MaxLanes(d));
        } else {
            Store(Reversed(z), point);
        }
    }
};

}  // namespace kivaccelerate::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
