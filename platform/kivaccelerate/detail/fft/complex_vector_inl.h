// A vector of complex numbers, and the ways in which the transforms keep them in memory.

#if defined(KIVACCELERATE_FFT_COMPLEX_VECTOR_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef KIVACCELERATE_FFT_COMPLEX_VECTOR_INL_H
#undef KIVACCELERATE_FFT_COMPLEX_VECTOR_INL_H
#else
#define KIVACCELERATE_FFT_COMPLEX_VECTOR_INL_H
#endif

#include <hwy/highway.h>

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
};

}  // namespace kivaccelerate::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
