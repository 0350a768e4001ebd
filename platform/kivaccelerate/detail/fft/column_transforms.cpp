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

/// Takes the bins as they are.
struct StoreBins {
    float* re;
    float* im;
    std::size_t stride;

    template <class D>
    HWY_INLINE void operator()(D d, std::size_t bin, hn::Vec<D> binRe, hn::Vec<D> binIm) const {
        hn::StoreU(binRe, d, re + bin * stride);
        hn::StoreU(binIm, d, im + bin * stride);
    }

    StoreBins At(std::size_t signal) const { return {re + signal, im + signal, stride}; }

    template <std::size_t Lanes>
    StoreBins Padded(std::size_t, std::size_t, float (&buffers)[2][kBins][Lanes]) const {
        return {&buffers[0][0][0], &buffers[1][0][0], Lanes};
    }

    template <std::size_t Lanes>
    void Unpad(std::size_t signal, std::size_t left, const float (&buffers)[2][kBins][Lanes]) const {
        for (std::size_t bin = 0; bin < kBins; ++bin) {
            std::copy_n(buffers[0][bin], left, re + bin * stride + signal);
            std::copy_n(buffers[1][bin], left, im + bin * stride + signal);
        }
    }
};

/// Blends the magnitudes of the bins into running averages: sqrt(re * re + im * im), then
/// average * retention + magnitude * weight, each step rounded as the separate kernels round it.
struct BlendMagnitudes {
    float* average;
    std::size_t stride;
    float retention, weight;

    template <class D>
    HWY_INLINE void operator()(D d, std::size_t bin, hn::Vec<D> binRe, hn::Vec<D> binIm) const {
        float* const at = average + bin * stride;
        const auto magnitude = hn::Sqrt(binRe * binRe + binIm * binIm);
        hn::StoreU(hn::LoadU(d, at) * hn::Set(d, retention) + magnitude * hn::Set(d, weight), d, at);
    }

    BlendMagnitudes At(std::size_t signal) const { return {average + signal, stride, retention, weight}; }

    template <std::size_t Lanes>
    BlendMagnitudes Padded(std::size_t signal, std::size_t left, float (&buffers)[2][kBins][Lanes]) const {
        for (std::size_t bin = 0; bin < kBins; ++bin) {
            std::fill_n(buffers[0][bin], Lanes, 0.0f);
            std::copy_n(average + bin * stride + signal, left, buffers[0][bin]);
        }
        return {&buffers[0][0][0], Lanes, retention, weight};
    }

    template <std::size_t Lanes>
    void Unpad(std::size_t signal, std::size_t left, const float (&buffers)[2][kBins][Lanes]) const {
        for (std::size_t bin = 0; bin < kBins; ++bin)
            std::copy_n(buffers[0][bin], left, average + bin * stride + signal);
    }
};

/// The samples of one vector of signals, read as the engine reads its points: pairs of samples, each
/// weighted as it is loaded.
template <class D>
struct WeightedSamples {
    const float* const* rows;
    const float* weights;
    std::size_t signal;

    HWY_INLINE ComplexVec<D> Load(std::size_t point) const {
        const D d;
        return {hn::Mul(hn::LoadU(d, rows[2 * point] + signal), hn::Set(d, weights[2 * point])),
                hn::Mul(hn::LoadU(d, rows[2 * point + 1] + signal), hn::Set(d, weights[2 * point + 1]))};
    }
};

/// The mirror pass for `bin` of the half-length transform and its mirror image, kPoints - bin.
template <class D, class Sink>
HWY_INLINE void MirrorPair(D d, std::size_t bin, const ComplexVec<D>& low, const ComplexVec<D>& high,
                           const Sink& sink, const FFTTables<float>& tables) {
    const auto halfScale = hn::Set(d, 0.5f);
    const ComplexVec<D> even{hn::Add(low.re, high.re), hn::Sub(low.im, high.im)};
    const ComplexVec<D> odd =
        Times<D>({hn::Sub(low.re, high.re), hn::Add(low.im, high.im)},
                 Twiddle(d, tables.mirrorTwiddles.data(), bin / kEngineLanes, bin % kEngineLanes));
    sink(d, bin, hn::Mul(hn::Add(even.re, odd.re), halfScale), hn::Mul(hn::Add(even.im, odd.im), halfScale));
    sink(d, kPoints - bin, hn::Mul(hn::Sub(even.re, odd.re), halfScale),
         hn::Mul(hn::Sub(odd.im, even.im), halfScale));
}

/// One vector of signals, starting at `signal`. The sink takes the bins one at a time.
///
/// The passes are those of the engine, in an order that keeps fewer vectors in memory: the lane pass reads
/// its points straight from the rows, and the mirror pass takes the bins of each leaf as they come. Leaf k
/// gives the bins k, k + 4, k + 8 and so on of the half-length transform, and the mirror image of bin b is
/// bin 32 - b, so leaves 0 and 2 pair bins among their own, and leaves 1 and 3 pair bins with each other.
template <class D, class Sink>
HWY_INLINE void TransformVector(D d, const float* const* rows, const float* weights, std::size_t signal,
                                const Sink& sink, const FFTTables<float>& tables) {
    const WeightedSamples<D> samples{rows, weights, signal};

    // The lane pass: row r of the engine's matrix, column k.
    Points<D> columns;
    HWY_UNROLL(8)
    for (std::size_t row = 0; row < kEngineRows; ++row) {
        ComplexVec<D> bins[kEngineLanes];
        Dft(samples, row, kEngineRows, bins);
        const std::size_t group = row / kEngineLanes * (kEngineLanes - 1);
        columns.at[row] = bins[0];
        HWY_UNROLL(4)
        for (std::size_t k = 1; k < kEngineLanes; ++k) {
            const ComplexVec<D> twiddle =
                Twiddle(d, tables.laneTwiddles.data(), group + k - 1, row % kEngineLanes);
            columns.at[k * kEngineRows + row] = Times(bins[k], twiddle);
        }
    }

    // The leaves, and the mirror pass as their bins come.
    static_assert(kEngineLanes == 4 && kEngineRows == 8, "the leaves pair up as below");
    ComplexVec<D> leaf[kEngineRows], other[kEngineRows];
    Dft(columns, 0, 1, leaf);  // Bins 0, 4, .. 28.
    HWY_UNROLL(4)
    for (std::size_t k = 1; k < kEngineRows / 2; ++k)
        MirrorPair(d, 4 * k, leaf[k], leaf[kEngineRows - k], sink, tables);
    const std::size_t quarter = kPoints / 2;
    sink(d, quarter, leaf[4].re, hn::Neg(leaf[4].im));
    sink(d, 0, hn::Add(leaf[0].re, leaf[0].im), hn::Zero(d));

    Dft(columns, 2 * kEngineRows, 1, leaf);  // Bins 2, 6, .. 30.
    HWY_UNROLL(4)
    for (std::size_t k = 0; k < kEngineRows / 2; ++k)
        MirrorPair(d, 4 * k + 2, leaf[k], leaf[kEngineRows - 1 - k], sink, tables);

    Dft(columns, kEngineRows, 1, leaf);       // Bins 1, 5, .. 29.
    Dft(columns, 3 * kEngineRows, 1, other);  // Bins 3, 7, .. 31.
    HWY_UNROLL(4)
    for (std::size_t k = 0; k < kEngineRows / 2; ++k) {
        MirrorPair(d, 4 * k + 1, leaf[k], other[kEngineRows - 1 - k], sink, tables);
        MirrorPair(d, 4 * k + 3, other[k], leaf[kEngineRows - 1 - k], sink, tables);
    }
}

#if HWY_TARGET == HWY_SCALAR

// Here the engine takes its points one at a time, in passes of another shape, so it does the work itself.
template <class Sink>
void ForwardOfColumns(std::size_t count, const float* const* rows, const float* weights, const Sink& sink) {
    static const RealFFTState<float> state(FFTOrderFor(kSamples));
    alignas(64) unsigned char work[2048];
    assert(state.WorkBytes() <= sizeof(work));
    const hn::ScalableTag<float> d;
    float samples[kSamples], spectrum[kSamples + 2];
    for (std::size_t signal = 0; signal < count; ++signal) {
        for (std::size_t i = 0; i < kSamples; ++i) samples[i] = rows[i][signal] * weights[i];
        transform::FFTFwd(samples, spectrum, state, work);
        const Sink at = sink.At(signal);
        for (std::size_t bin = 0; bin < kBins; ++bin)
            at(d, bin, hn::Set(d, spectrum[2 * bin]), hn::Set(d, spectrum[2 * bin + 1]));
    }
}

#else

template <class Sink>
void ForwardOfColumns(std::size_t count, const float* const* rows, const float* weights, const Sink& sink) {
    const hn::ScalableTag<float> d;
    const std::size_t lanes = hn::Lanes(d);
    const FFTTables<float>& tables = EngineTables();
    std::size_t signal = 0;
    for (; signal + lanes <= count; signal += lanes)
        TransformVector(d, rows, weights, signal, sink.At(signal), tables);
    if (signal == count) return;

    // The last few signals go through a vector of copies, padded with zeros.
    const std::size_t left = count - signal;
    HWY_ALIGN float padded[kSamples][hn::MaxLanes(d)] = {};
    HWY_ALIGN float paddedBins[2][kBins][hn::MaxLanes(d)];
    std::array<const float*, kSamples> paddedRows{};
    for (std::size_t i = 0; i < kSamples; ++i) {
        std::copy_n(rows[i] + signal, left, padded[i]);
        paddedRows[i] = padded[i];
    }
    TransformVector(d, paddedRows.data(), weights, 0, sink.Padded(signal, left, paddedBins), tables);
    sink.Unpad(signal, left, paddedBins);
}

#endif

void ForwardOfColumnsToBins(std::size_t count, const float* const* rows, const float* weights, float* re,
                            float* im, std::size_t stride) {
    ForwardOfColumns(count, rows, weights, StoreBins{re, im, stride});
}

void ForwardOfColumnsToAverages(std::size_t count, const float* const* rows, const float* weights,
                                float retention, float weight, float* average, std::size_t stride) {
    ForwardOfColumns(count, rows, weights, BlendMagnitudes{average, stride, retention, weight});
}

}  // namespace
}  // namespace kivaccelerate::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::detail {
namespace {

void DispatchForwardOfColumns(std::size_t count, const float* const* rows, const float* weights, float* re,
                              float* im, std::size_t stride) {
    KIVACCELERATE_DISPATCH(ForwardOfColumnsToBins)(count, rows, weights, re, im, stride);
}

void DispatchForwardOfColumnsToAverages(std::size_t count, const float* const* rows, const float* weights,
                                        float retention, float weight, float* average, std::size_t stride) {
    KIVACCELERATE_DISPATCH(ForwardOfColumnsToAverages)
    (count, rows, weights, retention, weight, average, stride);
}

}  // namespace
}  // namespace kivaccelerate::detail

namespace kivaccelerate::transform {

void FFTFwd64OfColumns(std::size_t count, const float* const* rows, const float* weights, float* re,
                       float* im, std::size_t stride) {
    detail::DispatchForwardOfColumns(count, rows, weights, re, im, stride);
}

void BlendFFTFwd64MagnitudesOfColumns(std::size_t count, const float* const* rows, const float* weights,
                                      float retention, float weight, float* average, std::size_t stride) {
    detail::DispatchForwardOfColumnsToAverages(count, rows, weights, retention, weight, average, stride);
}

}  // namespace kivaccelerate::transform
#endif
