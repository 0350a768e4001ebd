/*
 * Computes the magnitudes of 64-point real transforms down the columns of a table, one signal per
 * vector lane, and two kinds of accumulation over rows. The public functions at the end hand their
 * arguments to the code for the chosen Highway target, and the transform also gets a shared
 * twiddle table. TransformColumns() does a whole transform for one vector's width of columns: it
 * loads the rows in bit-reversed order, runs five butterfly stages in place, then splits the
 * result into bins 0 to 31. The row sums instead walk the width in vectors and visit the rows
 * inside each step, in order, because the order decides how the results round.
 */
#include <kivaccelerate/column_spectrum.h>

#include <array>
#include <cmath>
#include <numbers>

// clang-format off
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it must name this very
// file. The ONCE guard below keeps the shared constants from being defined twice in the process.
#define HWY_TARGET_INCLUDE <kivaccelerate/column_spectrum.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/math_inl.h>
// clang-format on

// The real transform of 64 points is a complex one of 32 points, of the even samples as real parts and the
// odd ones as imaginary parts, and a final pass that separates the two.

#ifndef KIVACCELERATE_COLUMN_SPECTRUM_ONCE
#define KIVACCELERATE_COLUMN_SPECTRUM_ONCE
namespace kivaccelerate::utility::detail {

inline constexpr std::size_t kHalfLength = kColumnSpectrumLength / 2;

/// e^(-j2πk/64) for k = 0 .. 31.
struct Twiddles {
    std::array<float, kHalfLength> re, im;
};

/// Where each of the 32 complex inputs goes so that the butterflies can work in place.
inline constexpr std::array<std::size_t, kHalfLength> kBitReversed = [] {
    std::array<std::size_t, kHalfLength> order{};
    for (std::size_t i = 0; i < kHalfLength; ++i)
        for (std::size_t bit = 1, mirror = kHalfLength / 2; bit < kHalfLength; bit *= 2, mirror /= 2)
            if (i & bit) order[i] |= mirror;
    return order;
}();

}  // namespace kivaccelerate::utility::detail
#endif

// Up to HWY_AFTER_NAMESPACE() functions are compiled with the instruction set of the current
// target. Lambdas do not inherit that setting, which is why they carry HWY_ATTR.
HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

using detail::kBitReversed;
using detail::kHalfLength;
using detail::Twiddles;

/// The columns from `rows` on, of which `available` are in the table.
template <typename D>
HWY_INLINE void TransformColumns(D d, std::size_t available, std::size_t width, const float* rows,
                                 const float* weights, const Twiddles& twiddles, float* magnitudes) {
    using V = hn::Vec<D>;
    // Arrays of vectors need a vector type whose size is known at compile time, which Highway's
    // scalable vectors do not have.
    V re[kHalfLength];
    V im[kHalfLength];
#pragma GCC unroll 32
    for (std::size_t n = 0; n < kHalfLength; ++n) {
        // Input n is made of rows 2n and 2n + 1. For n = 1, rows 2 and 3 become the real and
        // imaginary parts of slot 16.
        const std::size_t to = kBitReversed[n];
        re[to] = LoadUpTo(available, d, rows + 2 * n * width) * hn::Set(d, weights[2 * n]);
        im[to] = LoadUpTo(available, d, rows + (2 * n + 1) * width) * hn::Set(d, weights[2 * n + 1]);
    }

    // The first butterfly of each group turns by nothing.
#pragma GCC unroll 5
    for (std::size_t span = 1; span < kHalfLength; span *= 2) {
#pragma GCC unroll 16
        for (std::size_t a = 0; a < kHalfLength; a += 2 * span) {
            const std::size_t b = a + span;
            const V tr = re[b];
            const V ti = im[b];
            re[b] = re[a] - tr;
            im[b] = im[a] - ti;
            re[a] = re[a] + tr;
            im[a] = im[a] + ti;
        }
        // A group of 2 * span points needs the angle -πk/span, which is entry k * 32 / span of the
        // 64-point table. For span 2 and k 1 that is entry 16, a turn by -j. The largest index
        // used is 15 * 2 = 30, within the 32 entries.
        const std::size_t stride = kHalfLength / span;
#pragma GCC unroll 16
        for (std::size_t k = 1; k < span; ++k) {
            const V wr = hn::Set(d, twiddles.re[k * stride]);
            const V wi = hn::Set(d, twiddles.im[k * stride]);
#pragma GCC unroll 16
            for (std::size_t a = k; a < kHalfLength; a += 2 * span) {
                const std::size_t b = a + span;
                // Both parts of the turned value are computed before re[b] and im[b] are
                // overwritten, and slot b is written before slot a because it still needs the old
                // a.
                const V tr = re[b] * wr - im[b] * wi;
                const V ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] = re[a] + tr;
                im[a] = im[a] + ti;
            }
        }
    }

    // Z[k] + conj(Z[32 - k]) is twice the transform of the even samples, and their difference 2j times that
    // of the odd ones; the weights have been halved instead. Bins k and 32 - k share those sums, conjugated.
    const auto emit = [&](std::size_t k, V evenRe, V evenIm, V oddRe, V oddIm) HWY_ATTR {
        const V wr = hn::Set(d, twiddles.re[k]);
        const V wi = hn::Set(d, twiddles.im[k]);
        const V xr = evenRe + (oddRe * wr - oddIm * wi);
        const V xi = evenIm + (oddIm * wr + oddRe * wi);
        StoreUpTo(available, hn::Sqrt(xr * xr + xi * xi), d, magnitudes + k * width);
    };
    // Bins 0 and 16 are their own partners, whose differences vanish.
    const V zero = hn::Zero(d);
    // The halved weights make Z[0] half its size, so adding it to itself restores the even sum in
    // its real part and the odd sum in its imaginary part.
    emit(0, re[0] + re[0], zero, im[0] + im[0], zero);
    constexpr std::size_t kMiddle = kHalfLength / 2;
    emit(kMiddle, re[kMiddle] + re[kMiddle], zero, im[kMiddle] + im[kMiddle], zero);
#pragma GCC unroll 16
    for (std::size_t k = 1; k < kHalfLength / 2; ++k) {
        const std::size_t m = kHalfLength - k;
        const V evenRe = re[k] + re[m];
        const V evenIm = im[k] - im[m];
        // Dividing Z[k] - conj(Z[m]) by j swaps its parts and negates the new imaginary one: the
        // real part becomes im[k] + im[m], the imaginary one re[m] - re[k].
        const V oddRe = im[k] + im[m];
        const V oddIm = re[m] - re[k];
        emit(k, evenRe, evenIm, oddRe, oddIm);
        emit(m, evenRe, hn::Neg(evenIm), oddRe, hn::Neg(oddIm));
    }
}

void ColumnSpectrumMagnitudes(std::size_t width, const float* rows, const float* weights,
                              const Twiddles& twiddles, float* magnitudes) {
    std::array<float, kColumnSpectrumLength> halved;
    // This takes the factor 1/2 of the final separation once per row here, instead of in every bin
    // of every column.
    for (std::size_t r = 0; r < kColumnSpectrumLength; ++r) halved[r] = weights[r] * 0.5f;
    const Wide<float> d;
    // The last step may have fewer columns left than lanes: with 10 columns and 8 lanes, the
    // second call gets `available` = 2.
    for (std::size_t i = 0; i < width; i += hn::Lanes(d))
        TransformColumns(d, width - i, width, rows + i, halved.data(), twiddles, magnitudes + i);
}

// The number of sums is a template argument so that the loops over them have a fixed length and
// the running sums can stay in registers across all rows. The entries of `sums` must be distinct
// arrays: if two were the same, the later store would discard what the earlier one added.
template <std::size_t kSums>
void AddWeightedRowsTo(std::size_t width, std::size_t rowCount, const float* const* rows,
                       const float* const* weights, float* const* sums) {
    ForEachVector<float>(width, [=](auto d, std::size_t i) HWY_ATTR {
        hn::Vec<decltype(d)> sum[kSums];
#pragma GCC unroll 4
        for (std::size_t s = 0; s < kSums; ++s) sum[s] = hn::LoadU(d, sums[s] + i);
        for (std::size_t r = 0; r < rowCount; ++r) {
            const auto row = hn::LoadU(d, rows[r] + i);
#pragma GCC unroll 4
            // A separate product and sum, not hn::MulAdd, since a fused step would round
            // differently from AddProductConstant().
            for (std::size_t s = 0; s < kSums; ++s) sum[s] = sum[s] + row * hn::Set(d, weights[s][r]);
        }
#pragma GCC unroll 4
        for (std::size_t s = 0; s < kSums; ++s) hn::StoreU(sum[s], d, sums[s] + i);
    });
}

void AddWeightedRows(std::size_t width, std::size_t rowCount, const float* const* rows, std::size_t sumCount,
                     const float* const* weights, float* const* sums) {
    // The cases must cover 1 to kMostWeightedSums, so raising that constant needs new cases here.
    // Other counts leave the sums untouched.
    switch (sumCount) {
        case 1: return AddWeightedRowsTo<1>(width, rowCount, rows, weights, sums);
        case 2: return AddWeightedRowsTo<2>(width, rowCount, rows, weights, sums);
        case 3: return AddWeightedRowsTo<3>(width, rowCount, rows, weights, sums);
        case 4: return AddWeightedRowsTo<4>(width, rowCount, rows, weights, sums);
        default: return;
    }
}

// Goes over the rows twice per vector of columns, as the mean must be complete before the first
// deviation. `mean` is overwritten, while `sumsOfSquares` is added to. Two rows holding 1 and 5
// give the mean 3 and add 4 + 4 = 8.
void AddSquaredDeviations(std::size_t width, std::size_t rowCount, const float* const* rows, float* mean,
                          float* sumsOfSquares) {
    const float share = 1 / static_cast<float>(rowCount);
    ForEachVector<float>(width, [=](auto d, std::size_t i) HWY_ATTR {
        auto sum = hn::Zero(d);
        for (std::size_t r = 0; r < rowCount; ++r) sum = sum + hn::LoadU(d, rows[r] + i);
        const auto average = sum * hn::Set(d, share);
        hn::StoreU(average, d, mean + i);
        auto squares = hn::LoadU(d, sumsOfSquares + i);
        for (std::size_t r = 0; r < rowCount; ++r) {
            const auto deviation = hn::LoadU(d, rows[r] + i) - average;
            squares = squares + deviation * deviation;
        }
        hn::StoreU(squares, d, sumsOfSquares + i);
    });
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {
namespace {

detail::Twiddles MakeTwiddles() {
    detail::Twiddles twiddles{};
    for (std::size_t k = 0; k < detail::kHalfLength; ++k) {
        // The angles are worked out in double and rounded once to float, so errors do not build up
        // along the table. Entry 16 has a real part of about 6e-17, not exactly 0.
        const double angle = -2 * std::numbers::pi * static_cast<double>(k) / kColumnSpectrumLength;
        twiddles.re[k] = static_cast<float>(std::cos(angle));
        twiddles.im[k] = static_cast<float>(std::sin(angle));
    }
    return twiddles;
}

// Filled once during static initialisation and only read afterwards, so concurrent calls can share
// it.
const detail::Twiddles kTwiddles = MakeTwiddles();

}  // namespace

void ColumnSpectrumMagnitudes(std::size_t width, const float* rows, const float* weights, float* magnitudes) {
    KIVACCELERATE_DISPATCH(ColumnSpectrumMagnitudes)(width, rows, weights, kTwiddles, magnitudes);
}

void AddSquaredDeviations(std::size_t width, std::size_t rowCount, const float* const* rows, float* mean,
                          float* sumsOfSquares) {
    KIVACCELERATE_DISPATCH(AddSquaredDeviations)(width, rowCount, rows, mean, sumsOfSquares);
}

void AddWeightedRows(std::size_t width, std::size_t rowCount, const float* const* rows, std::size_t sumCount,
                     const float* const* weights, float* const* sums) {
    KIVACCELERATE_DISPATCH(AddWeightedRows)(width, rowCount, rows, sumCount, weights, sums);
}

}  // namespace kivaccelerate::utility
#endif
