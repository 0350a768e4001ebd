// The forward complex transform, by decimation in frequency.
//
// With vectors of L lanes, the lane pass splits N points into L transforms of N/L points, and gives
// each a lane to itself: one column of a matrix in the work area. From then on no value changes lanes.
// The column passes split all the columns at once until only short leaves remain, and the leaf pass
// finishes those. Bin k of column c is bin kL + c of the whole, so each finished row is a run of
// neighbouring bins. Only the first pass reads the input and only the last one writes the output,
// which is why the two may be the same array.

#if defined(KIVACCELERATE_FFT_COMPLEX_PASSES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef KIVACCELERATE_FFT_COMPLEX_PASSES_INL_H
#undef KIVACCELERATE_FFT_COMPLEX_PASSES_INL_H
#else
#define KIVACCELERATE_FFT_COMPLEX_PASSES_INL_H
#endif

#include <kivaccelerate/detail/fft/butterfly_inl.h>
#include <kivaccelerate/detail/fft/tables.h>

#include <bit>
#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::detail::HWY_NAMESPACE {

template <class D, class Source, class T>
HWY_NOINLINE void LanePass(D d, const Source source, const FFTTables<T>& tables, T* matrix) {
    constexpr std::size_t kLanes = hn::MaxLanes(D());
    constexpr std::size_t kLaneBits = std::countr_zero(kLanes);
    const std::size_t rows = tables.rows;
    RowSource<D> twiddles{tables.laneTwiddles.data()};

    for (std::size_t row = 0; row < rows; row += kLanes) {
        ComplexVec<D> bins[kLanes];
        Dft(source, row, rows, bins);

        hn::Vec<D> re[kLanes], im[kLanes];
        HWY_UNROLL(16)
        for (std::size_t k = 0; k < kLanes; ++k) {
            const ComplexVec<D> turned = k == 0 ? bins[0] : Times(bins[k], twiddles.Load(k - 1));
            re[k] = turned.re;
            im[k] = turned.im;
        }
        StoreTransposed<kLaneBits>(d, re, matrix + row * kRowSize<D>);
        StoreTransposed<kLaneBits>(d, im, matrix + row * kRowSize<D> + kLanes);
        twiddles.rows += (kLanes - 1) * kRowSize<D>;
    }
}

/// Works depth first, so that the shorter passes find their rows in the cache.
template <class D, class T>
HWY_NOINLINE void ColumnPasses(D d, T* matrix, std::size_t rows, const T* twiddles) {
    const std::size_t partRows = rows / kColumnRadix;
    for (std::size_t row = 0; row < partRows; ++row) {
        ComplexVec<D> bins[kColumnRadix];
        Dft(RowSource<D>{matrix}, row, partRows, bins);

        StoreRow(bins[0], matrix, row);
        HWY_UNROLL(16)
        for (std::size_t k = 1; k < kColumnRadix; ++k, twiddles += 2) {
            const ComplexVec<D> twiddle{hn::Set(d, twiddles[0]), hn::Set(d, twiddles[1])};
            StoreRow(Times(bins[k], twiddle), matrix, row + k * partRows);
        }
    }

    if (partRows <= kLongLeaf) return;
    for (std::size_t part = 0; part < kColumnRadix; ++part)
        ColumnPasses(d, matrix + part * partRows * kRowSize<D>, partRows, twiddles);
}

template <std::size_t LeafRows, class D, class Sink, class T>
HWY_NOINLINE void LeafPass(D d, const T* matrix, const FFTTables<T>& tables, const Sink sink) {
    // Vectors are never so wide that their columns are this short.
    if constexpr (LeafRows >= kShortLeaf || hn::MaxLanes(D()) == 1) {
        const std::size_t leaves = tables.leafStarts.size();
        const auto* starts = tables.leafStarts.data();
        for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
            ComplexVec<D> bins[LeafRows];
            Dft(RowSource<D>{matrix + starts[leaf] * kRowSize<D>}, 0, 1, bins);
            HWY_UNROLL(16)
            for (std::size_t k = 0; k < LeafRows; ++k)
                sink.Store(bins[k], (leaf + k * leaves) * hn::MaxLanes(d));
        }
    }
}

/// Picks the leaf pass for the tables' leaf length.
template <std::size_t LeafRows = kLongLeaf, class D, class Sink, class T>
HWY_INLINE void FinishLeaves(D d, const T* matrix, const FFTTables<T>& tables, const Sink& sink) {
    if (tables.leafRows == LeafRows) return LeafPass<LeafRows>(d, matrix, tables, sink);
    if constexpr (LeafRows > 1) FinishLeaves<LeafRows / 2>(d, matrix, tables, sink);
}

template <class D, class Source, class Sink, class T>
HWY_INLINE void ComplexForward(D d, const Source& source, const Sink& sink, const FFTTables<T>& tables,
                               T* matrix) {
    LanePass(d, source, tables, matrix);
    if (tables.rows > kLongLeaf) ColumnPasses(d, matrix, tables.rows, tables.columnTwiddles.data());
    FinishLeaves(d, matrix, tables, sink);
}

}  // namespace kivaccelerate::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
