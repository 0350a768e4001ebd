// Short transforms that run in registers. Their loops are unrolled, and every choice in them folds away.

#if defined(KIVACCELERATE_FFT_BUTTERFLY_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef KIVACCELERATE_FFT_BUTTERFLY_INL_H
#undef KIVACCELERATE_FFT_BUTTERFLY_INL_H
#else
#define KIVACCELERATE_FFT_BUTTERFLY_INL_H
#endif

#include <kivaccelerate/detail/fft/complex_vector_inl.h>

#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::detail::HWY_NAMESPACE {

/// The longest transform in registers, and so the widest vector that the passes can use.
inline constexpr std::size_t kMaxRadix = 16;

/// sin(2πk/16) for half a turn, and on for another quarter so that it also gives the cosine.
inline constexpr double kSineOfSixteenths[] = {
    0, 0.38268343236508977173,  0.70710678118654752440,  0.92387953251128675613,
    1, 0.92387953251128675613,  0.70710678118654752440,  0.38268343236508977173,
    0, -0.38268343236508977173, -0.70710678118654752440, -0.92387953251128675613};

/// even ± e^(-j2π sixteenths/16)·odd, for less than half a turn.
template <class D>
HWY_INLINE void Butterfly(const ComplexVec<D>& even, const ComplexVec<D>& odd, std::size_t sixteenths,
                          ComplexVec<D>& sum, ComplexVec<D>& difference) {
    using T = hn::TFromD<D>;
    constexpr std::size_t kQuarterTurn = kMaxRadix / 4;

    if (sixteenths == 0) {
        sum = {hn::Add(even.re, odd.re), hn::Add(even.im, odd.im)};
        difference = {hn::Sub(even.re, odd.re), hn::Sub(even.im, odd.im)};
    } else if (sixteenths == kQuarterTurn) {
        sum = {hn::Add(even.re, odd.im), hn::Sub(even.im, odd.re)};
        difference = {hn::Sub(even.re, odd.im), hn::Add(even.im, odd.re)};
    } else {
        // With the cosine factored out of the rotation, all six operations are fused.
        const double cosine = kSineOfSixteenths[sixteenths + kQuarterTurn];
        const auto cos = hn::Set(D(), static_cast<T>(cosine));
        const auto tan = hn::Set(D(), static_cast<T>(kSineOfSixteenths[sixteenths] / cosine));
        const auto re = hn::MulAdd(tan, odd.im, odd.re);
        const auto im = hn::NegMulAdd(tan, odd.re, odd.im);
        sum = {hn::MulAdd(cos, re, even.re), hn::MulAdd(cos, im, even.im)};
        difference = {hn::NegMulAdd(cos, re, even.re), hn::NegMulAdd(cos, im, even.im)};
    }
}

/// The forward transform, lane by lane, of the vectors that `source` has at `first`, `first + stride`
/// and so on.
template <std::size_t Radix, class D, class Source>
HWY_INLINE void Dft(const Source& source, std::size_t first, std::size_t stride,
                    ComplexVec<D> (&bins)[Radix]) {
    if constexpr (Radix == 1) {
        bins[0] = source.Load(first);
    } else {
        ComplexVec<D> even[Radix / 2], odd[Radix / 2];
        Dft(source, first, 2 * stride, even);
        Dft(source, first + stride, 2 * stride, odd);
        HWY_UNROLL(16)
        for (std::size_t k = 0; k < Radix / 2; ++k)
            Butterfly(even[k], odd[k], k * (kMaxRadix / Radix), bins[k], bins[k + Radix / 2]);
    }
}

/// Transposes a square of 256-bit vectors. Unpacking within 128-bit blocks is cheap, and leaves each
/// block transposed; one exchange of blocks, the only move across them, then finishes.
template <class D, std::size_t Lanes>
HWY_INLINE void StoreTransposed256(D d, const hn::Vec<D> (&square)[Lanes], hn::TFromD<D>* rows) {
    constexpr std::size_t kHalf = Lanes / 2;

    // blocks[k] and blocks[k + kHalf] hold lane k of the rows in their lower block and lane k + kHalf
    // in their upper one: of the first kHalf rows, and of the others.
    hn::Vec<D> pairs[Lanes], blocks[Lanes];
    HWY_UNROLL(16)
    for (std::size_t row = 0; row < Lanes; row += 2) {
        pairs[row] = InterleaveLower(d, square[row], square[row + 1]);
        pairs[row + 1] = InterleaveUpper(d, square[row], square[row + 1]);
    }
    if constexpr (Lanes == 4) {
        HWY_UNROLL(16)
        for (std::size_t k = 0; k < Lanes; ++k) blocks[k] = pairs[k];
    } else {
        // Each pair of floats moves as one double.
        const hn::Repartition<double, D> dd;
        HWY_UNROLL(16)
        for (std::size_t quad = 0; quad < Lanes; quad += 4) {
            for (std::size_t half = 0; half < 2; ++half) {
                const auto top = hn::BitCast(dd, pairs[quad + half]);
                const auto bottom = hn::BitCast(dd, pairs[quad + half + 2]);
                blocks[quad + 2 * half] = hn::BitCast(d, InterleaveLower(dd, top, bottom));
                blocks[quad + 2 * half + 1] = hn::BitCast(d, InterleaveUpper(dd, top, bottom));
            }
        }
    }
    HWY_UNROLL(16)
    for (std::size_t lane = 0; lane < kHalf; ++lane) {
        hn::Store(ConcatLowerLower(d, blocks[lane + kHalf], blocks[lane]), d, rows + lane * kRowSize<D>);
        hn::Store(ConcatUpperUpper(d, blocks[lane + kHalf], blocks[lane]), d,
                  rows + (lane + kHalf) * kRowSize<D>);
    }
}

/// Transposes a square of vectors: each round of unzipping trades one bit of the lane number for one
/// bit of the row number.
template <std::size_t Rounds, class D, std::size_t Lanes>
HWY_INLINE void StoreTransposed(D d, const hn::Vec<D> (&square)[Lanes], hn::TFromD<D>* rows) {
    if constexpr ((std::size_t{1} << Rounds) == Lanes && Lanes * sizeof(hn::TFromD<D>) == 32) {
        StoreTransposed256(d, square, rows);
    } else if constexpr (Rounds == 0) {
        HWY_UNROLL(16)
        for (std::size_t row = 0; row < Lanes; ++row) hn::Store(square[row], d, rows + row * kRowSize<D>);
    } else {
        // The calls are unqualified because the scalar target, which never gets here, lacks them.
        hn::Vec<D> unzipped[Lanes];
        HWY_UNROLL(16)
        for (std::size_t pair = 0; pair < Lanes / 2; ++pair) {
            unzipped[pair] = ConcatEven(d, square[2 * pair + 1], square[2 * pair]);
            unzipped[pair + Lanes / 2] = ConcatOdd(d, square[2 * pair + 1], square[2 * pair]);
        }
        StoreTransposed<Rounds - 1>(d, unzipped, rows);
    }
}

}  // namespace kivaccelerate::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
