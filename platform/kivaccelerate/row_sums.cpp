#include <kivaccelerate/row_sums.h>

#include <cassert>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <kivaccelerate/row_sums.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/math_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

// A sum over rows waits on the one before it, so a vector of columns at a time would leave the machine idle.
// The kernels below take a few vectors of columns side by side instead; each column still adds its rows in
// order. A width that is no whole number of vectors ends in a vector that overlaps the one before it: it is
// computed first, from the values as they were, and stored last, so that the columns that it shares come out
// as they did the first time.

/// Runs kernel.Compute() and kernel.Store() over `width` columns, `kTogether` vectors at a time where it can.
template <std::size_t kTogether, class Kernel>
HWY_INLINE void ForEachGroupOfColumns(std::size_t width, const Kernel& kernel) {
    using D = Wide<float>;
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    if (width < lanes) {
        ForEachVector<float>(width, [&](auto narrow, std::size_t i) HWY_ATTR {
            kernel.Store(narrow, i, kernel.template Compute<1>(narrow, i));
        });
        return;
    }
    const std::size_t last = width - lanes;
    const bool overlaps = width % lanes != 0;
    typename Kernel::template Columns<D, 1> lastColumns{};
    if (overlaps) lastColumns = kernel.template Compute<1>(d, last);
    std::size_t i = 0;
    for (; i + kTogether * lanes <= width; i += kTogether * lanes)
        kernel.Store(d, i, kernel.template Compute<kTogether>(d, i));
    for (; i + lanes <= width; i += lanes) kernel.Store(d, i, kernel.template Compute<1>(d, i));
    if (overlaps) kernel.Store(d, last, lastColumns);
}

template <std::size_t kSums>
struct WeightedRows {
    std::size_t rowCount;
    const float* const* rows;
    const float* const* weights;
    float* const* sums;

    template <class D, std::size_t kVectors>
    struct Columns {
        hn::Vec<D> sum[kVectors][kSums];
    };

    template <std::size_t kVectors, class D>
    HWY_INLINE Columns<D, kVectors> Compute(D d, std::size_t i) const {
        const std::size_t lanes = hn::Lanes(d);
        Columns<D, kVectors> columns;
        HWY_UNROLL(4)
        for (std::size_t v = 0; v < kVectors; ++v) {
            HWY_UNROLL(4)
            for (std::size_t s = 0; s < kSums; ++s) columns.sum[v][s] = hn::LoadU(d, sums[s] + i + v * lanes);
        }
        for (std::size_t r = 0; r < rowCount; ++r) {
            hn::Vec<D> row[kVectors];
            HWY_UNROLL(4)
            for (std::size_t v = 0; v < kVectors; ++v) row[v] = hn::LoadU(d, rows[r] + i + v * lanes);
            HWY_UNROLL(4)
            for (std::size_t s = 0; s < kSums; ++s) {
                const auto weight = hn::Set(d, weights[s][r]);
                HWY_UNROLL(4)
                for (std::size_t v = 0; v < kVectors; ++v)
                    columns.sum[v][s] = columns.sum[v][s] + row[v] * weight;
            }
        }
        return columns;
    }

    template <class D, std::size_t kVectors>
    HWY_INLINE void Store(D d, std::size_t i, const Columns<D, kVectors>& columns) const {
        HWY_UNROLL(4)
        for (std::size_t v = 0; v < kVectors; ++v) {
            HWY_UNROLL(4)
            for (std::size_t s = 0; s < kSums; ++s)
                hn::StoreU(columns.sum[v][s], d, sums[s] + i + v * hn::Lanes(d));
        }
    }
};

template <std::size_t kSums>
void AddWeightedRowsTo(std::size_t width, std::size_t rowCount, const float* const* rows,
                       const float* const* weights, float* const* sums) {
    // Two vectors of columns keep six sums going for the three that the trackers take.
    ForEachGroupOfColumns<2>(width, WeightedRows<kSums>{rowCount, rows, weights, sums});
}

void AddWeightedRows(std::size_t width, std::size_t rowCount, const float* const* rows, std::size_t sumCount,
                     const float* const* weights, float* const* sums) {
    switch (sumCount) {
        case 1: return AddWeightedRowsTo<1>(width, rowCount, rows, weights, sums);
        case 2: return AddWeightedRowsTo<2>(width, rowCount, rows, weights, sums);
        case 3: return AddWeightedRowsTo<3>(width, rowCount, rows, weights, sums);
        case 4: return AddWeightedRowsTo<4>(width, rowCount, rows, weights, sums);
        default: return;
    }
}

/// The mean of the rows in each of `kVectors` vectors of columns: their sum in order, times 1 / rowCount.
template <std::size_t kVectors, class D>
HWY_INLINE void AverageColumns(D d, std::size_t i, std::size_t rowCount, const float* const* rows,
                               hn::Vec<D> (&average)[kVectors]) {
    const std::size_t lanes = hn::Lanes(d);
    HWY_UNROLL(4)
    for (std::size_t v = 0; v < kVectors; ++v) average[v] = hn::Zero(d);
    for (std::size_t r = 0; r < rowCount; ++r) {
        HWY_UNROLL(4)
        for (std::size_t v = 0; v < kVectors; ++v)
            average[v] = average[v] + hn::LoadU(d, rows[r] + i + v * lanes);
    }
    const auto share = hn::Set(d, 1 / static_cast<float>(rowCount));
    HWY_UNROLL(4)
    for (std::size_t v = 0; v < kVectors; ++v) average[v] = average[v] * share;
}

struct RowAverages {
    std::size_t rowCount;
    const float* const* rows;
    float* mean;

    template <class D, std::size_t kVectors>
    struct Columns {
        hn::Vec<D> average[kVectors];
    };

    template <std::size_t kVectors, class D>
    HWY_INLINE Columns<D, kVectors> Compute(D d, std::size_t i) const {
        Columns<D, kVectors> columns;
        AverageColumns(d, i, rowCount, rows, columns.average);
        return columns;
    }

    template <class D, std::size_t kVectors>
    HWY_INLINE void Store(D d, std::size_t i, const Columns<D, kVectors>& columns) const {
        HWY_UNROLL(4)
        for (std::size_t v = 0; v < kVectors; ++v)
            hn::StoreU(columns.average[v], d, mean + i + v * hn::Lanes(d));
    }
};

void AverageRows(std::size_t width, std::size_t rowCount, const float* const* rows, float* mean) {
    ForEachGroupOfColumns<4>(width, RowAverages{rowCount, rows, mean});
}

struct SquaredDeviations {
    std::size_t rowCount;
    const float* const* rows;
    float* mean;
    float* sumsOfSquares;

    template <class D, std::size_t kVectors>
    struct Columns {
        hn::Vec<D> average[kVectors], squares[kVectors];
    };

    template <std::size_t kVectors, class D>
    HWY_INLINE Columns<D, kVectors> Compute(D d, std::size_t i) const {
        const std::size_t lanes = hn::Lanes(d);
        Columns<D, kVectors> columns;
        AverageColumns(d, i, rowCount, rows, columns.average);
        HWY_UNROLL(4)
        for (std::size_t v = 0; v < kVectors; ++v)
            columns.squares[v] = hn::LoadU(d, sumsOfSquares + i + v * lanes);
        for (std::size_t r = 0; r < rowCount; ++r) {
            HWY_UNROLL(4)
            for (std::size_t v = 0; v < kVectors; ++v) {
                const auto deviation = hn::LoadU(d, rows[r] + i + v * lanes) - columns.average[v];
                columns.squares[v] = columns.squares[v] + deviation * deviation;
            }
        }
        return columns;
    }

    template <class D, std::size_t kVectors>
    HWY_INLINE void Store(D d, std::size_t i, const Columns<D, kVectors>& columns) const {
        HWY_UNROLL(4)
        for (std::size_t v = 0; v < kVectors; ++v) {
            hn::StoreU(columns.average[v], d, mean + i + v * hn::Lanes(d));
            hn::StoreU(columns.squares[v], d, sumsOfSquares + i + v * hn::Lanes(d));
        }
    }
};

void AddSquaredDeviations(std::size_t width, std::size_t rowCount, const float* const* rows, float* mean,
                          float* sumsOfSquares) {
    ForEachGroupOfColumns<4>(width, SquaredDeviations{rowCount, rows, mean, sumsOfSquares});
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

void AverageRows(std::size_t width, std::size_t rowCount, const float* const* rows, float* mean) {
    KIVACCELERATE_DISPATCH(AverageRows)(width, rowCount, rows, mean);
}

void AddSquaredDeviations(std::size_t width, std::size_t rowCount, const float* const* rows, float* mean,
                          float* sumsOfSquares) {
    KIVACCELERATE_DISPATCH(AddSquaredDeviations)(width, rowCount, rows, mean, sumsOfSquares);
}

void AddWeightedRows(std::size_t width, std::size_t rowCount, const float* const* rows, std::size_t sumCount,
                     const float* const* weights, float* const* sums) {
    assert(sumCount >= 1 && sumCount <= kMostWeightedSums);
    KIVACCELERATE_DISPATCH(AddWeightedRows)(width, rowCount, rows, sumCount, weights, sums);
}

}  // namespace kivaccelerate::utility
#endif
