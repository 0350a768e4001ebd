// Many short transforms at once, one in each lane. A transform of its own would spend as long getting in
// and out of its passes as in them, and use only four lanes. Each lane here repeats, step for step, what the
// engine of that length does to its points, with the very same tables, so the two agree to the last bit.

#include <kivaccelerate/detail/dispatch.h>
#include <kivaccelerate/detail/fft/tables.h>
#include <kivaccelerate/fft.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

#ifndef KIVACCELERATE_FFT_COLUMN_TRANSFORMS_TABLES
#define KIVACCELERATE_FFT_COLUMN_TRANSFORMS_TABLES
namespace kivaccelerate::detail {
namespace {

constexpr std::size_t kSamples = 64;
constexpr std::size_t kPoints = kSamples / 2;
constexpr std::size_t kBins = kPoints;  ///< Without the Nyquist bin.

/// The engine takes these 32 points in vectors of four: one lane pass of radix 4, then one leaf of 8.
constexpr std::size_t kEngineLanes = 4;
constexpr std::size_t kEngineRows = kPoints / kEngineLanes;

const FFTTables<float>& EngineTables() {
    static const FFTTables<float> tables(kPoints, kEngineLanes, FFTDomain::kReal);
    return tables;
}

}  // namespace
}  // namespace kivaccelerate::detail

#endif

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <kivaccelerate/detail/fft/column_transforms.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/fft/butterfly_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::detail::HWY_NAMESPACE {
namespace {

template <class D>
struct Points {
    ComplexVec<D> at[kPoints];

    HWY_INLINE ComplexVec<D> Load(std::size_t point) const { return at[point]; }
};

/// A twiddle of the engine's packed tables, for the point in `lane` of the vector at `vector`.
template <class D>
HWY_INLINE ComplexVec<D> Twiddle(D d, const float* table, std::size_t vector, std::size_t lane) {
    const float* packed = table + vector * 2 * kEngineLanes;
    return {hn::Set(d, packed[lane]), hn::Set(d, packed[kEngineLanes + lane])};
}

/// One vector of signals, starting at `signal`.
template <class D>
HWY_INLINE void TransformVector(D d, const float* const* rows, const float* weights, std::size_t signal,
                                float* re, float* im, std::size_t stride, const FFTTables<float>& tables) {
    // Sample pairs as points, as the engine reads them.
    Points<D> samples;
    for (std::size_t point = 0; point < kPoints; ++point) {
        samples.at[point] = {
            hn::Mul(hn::LoadU(d, rows[2 * point] + signal), hn::Set(d, weights[2 * point])),
            hn::Mul(hn::LoadU(d, rows[2 * point + 1] + signal), hn::Set(d, weights[2 * point + 1]))};
    }

    // The lane pass: row r of the engine's matrix, column k.
    Points<D> columns;
    for (std::size_t row = 0; row < kEngineRows; ++row) {
        ComplexVec<D> bins[kEngineLanes];
        Dft(samples, row, kEngineRows, bins);
        const std::size_t group = row / kEngineLanes * (kEngineLanes - 1);
        columns.at[row] = bins[0];
        for (std::size_t k = 1; k < kEngineLanes; ++k) {
            const ComplexVec<D> twiddle =
                Twiddle(d, tables.laneTwiddles.data(), group + k - 1, row % kEngineLanes);
            columns.at[k * kEngineRows + row] = Times(bins[k], twiddle);
        }
    }

    // The leaf pass: column k gives bins k, k + 4, k + 8 and so on.
    Points<D> half;
    for (std::size_t k = 0; k < kEngineLanes; ++k) {
        ComplexVec<D> bins[kEngineRows];
        Dft(columns, k * kEngineRows, 1, bins);
        for (std::size_t leafBin = 0; leafBin < kEngineRows; ++leafBin)
            half.at[leafBin * kEngineLanes + k] = bins[leafBin];
    }

    // The mirror pass, then the bins that are their own mirror images.
    const auto halfScale = hn::Set(d, 0.5f);
    for (std::size_t bin = 0; bin < kPoints / 2; ++bin) {
        const ComplexVec<D> low = half.at[bin];
        const ComplexVec<D> high = half.at[(kPoints - bin) % kPoints];
        const ComplexVec<D> even{hn::Add(low.re, high.re), hn::Sub(low.im, high.im)};
        const ComplexVec<D> odd =
            Times<D>({hn::Sub(low.re, high.re), hn::Add(low.im, high.im)},
                     Twiddle(d, tables.mirrorTwiddles.data(), bin / kEngineLanes, bin % kEngineLanes));
        hn::StoreU(hn::Mul(hn::Add(even.re, odd.re), halfScale), d, re + bin * stride + signal);
        hn::StoreU(hn::Mul(hn::Add(even.im, odd.im), halfScale), d, im + bin * stride + signal);
        if (bin == 0) continue;
        const std::size_t mirror = kPoints - bin;
        hn::StoreU(hn::Mul(hn::Sub(even.re, odd.re), halfScale), d, re + mirror * stride + signal);
        hn::StoreU(hn::Mul(hn::Sub(odd.im, even.im), halfScale), d, im + mirror * stride + signal);
    }
    const std::size_t quarter = kPoints / 2;
    hn::StoreU(half.at[quarter].re, d, re + quarter * stride + signal);
    hn::StoreU(hn::Neg(half.at[quarter].im), d, im + quarter * stride + signal);
    hn::StoreU(hn::Add(half.at[0].re, half.at[0].im), d, re + signal);
    hn::StoreU(hn::Zero(d), d, im + signal);
}

#if HWY_TARGET == HWY_SCALAR

// Here the engine takes its points one at a time, in passes of another shape, so it does the work itself.
void ForwardOfColumns(std::size_t count, const float* const* rows, const float* weights, float* re, float* im,
                      std::size_t stride) {
    static const RealFFTState<float> state(FFTOrderFor(kSamples));
    alignas(64) unsigned char work[2048];
    assert(state.WorkBytes() <= sizeof(work));
    float samples[kSamples], spectrum[kSamples + 2];
    for (std::size_t signal = 0; signal < count; ++signal) {
        for (std::size_t i = 0; i < kSamples; ++i) samples[i] = rows[i][signal] * weights[i];
        transform::FFTFwd(samples, spectrum, state, work);
        for (std::size_t bin = 0; bin < kBins; ++bin) {
            re[bin * stride + signal] = spectrum[2 * bin];
            im[bin * stride + signal] = spectrum[2 * bin + 1];
        }
    }
}

#else

void ForwardOfColumns(std::size_t count, const float* const* rows, const float* weights, float* re, float* im,
                      std::size_t stride) {
    const hn::ScalableTag<float> d;
    const std::size_t lanes = hn::Lanes(d);
    const FFTTables<float>& tables = EngineTables();
    std::size_t signal = 0;
    for (; signal + lanes <= count; signal += lanes)
        TransformVector(d, rows, weights, signal, re, im, stride, tables);
    if (signal == count) return;

    // The last few signals go through a vector of copies, padded with zeros.
    const std::size_t left = count - signal;
    HWY_ALIGN float padded[kSamples][hn::MaxLanes(d)] = {};
    HWY_ALIGN float paddedRe[kBins][hn::MaxLanes(d)];
    HWY_ALIGN float paddedIm[kBins][hn::MaxLanes(d)];
    std::array<const float*, kSamples> paddedRows{};
    for (std::size_t i = 0; i < kSamples; ++i) {
        std::copy_n(rows[i] + signal, left, padded[i]);
        paddedRows[i] = padded[i];
    }
    TransformVector(d, paddedRows.data(), weights, 0, &paddedRe[0][0], &paddedIm[0][0], hn::MaxLanes(d),
                    tables);
    for (std::size_t bin = 0; bin < kBins; ++bin) {
        std::copy_n(paddedRe[bin], left, re + bin * stride + signal);
        std::copy_n(paddedIm[bin], left, im + bin * stride + signal);
    }
}

#endif

}  // namespace
}  // namespace kivaccelerate::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::detail {
namespace {

void DispatchForwardOfColumns(std::size_t count, const float* const* rows, const float* weights, float* re,
                              float* im, std::size_t stride) {
    KIVACCELERATE_DISPATCH(ForwardOfColumns)(count, rows, weights, re, im, stride);
}

}  // namespace
}  // namespace kivaccelerate::detail

namespace kivaccelerate::transform {

void FFTFwd64OfColumns(std::size_t count, const float* const* rows, const float* weights, float* re,
                       float* im, std::size_t stride) {
    detail::DispatchForwardOfColumns(count, rows, weights, re, im, stride);
}

}  // namespace kivaccelerate::transform
#endif
