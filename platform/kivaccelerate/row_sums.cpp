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
// computed together with, or before, the vector that it overlaps, from the values as they were, and stored
// last, so that the columns that it shares come out as they did the first time. The vectors left over after
// the whole groups go side by side with that last one, as one more group: each of them alone would take
// about as long as a whole group.

/// Where the vectors of a group start: vector v at first + v * lanes.
struct Contiguous {
    std::size_t first;

    template <std::size_t kVectors, class D>
    HWY_INLINE std::size_t At(D d, std::size_t v) const {
        return first + v * hn::Lanes(d);
    }
};

/// The same, but the last vector of the group at `last`.
struct EndingAt {
    std::size_t first, last;

    template <std::size_t kVectors, class D>
    HWY_INLINE std::size_t At(D d, std::size_t v) const {
        return v + 1 == kVectors ? last : first + v * hn::Lanes(d);
    }
};

/// Computes and then stores `count` vectors of columns, 1 to kTogether, from `first` on, the last of them at
/// `last`.
template <std::size_t kTogether, class D, class Kernel>
HWY_INLINE void RunShortGroup(D d, std::size_t count, std::size_t first, std::size_t last,
                              const Kernel& kernel) {
    if constexpr (kTogether > 1) {
        if (count < kTogether) return RunShortGroup<kTogether - 1>(d, count, first, last, kernel);
    }
    const EndingAt at{first, last};
    kernel.Store(d, at, kernel.template Compute<kTogether>(d, at));
}

/// Runs kernel.Compute() and kernel.Store() over `width` columns, `kTogether` vectors at a time where it can.
template <std::size_t kTogether, class Kernel>
HWY_INLINE void ForEachGroupOfColumns(std::size_t width, const Kernel& kernel) {
    using D = Wide<float>;
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    if (width < lanes) {
        ForEachVector<float>(width, [&](auto narrow, std::size_t i) HWY_ATTR {
            kernel.Store(narrow, Contiguous{i}, kernel.template Compute<1>(narrow, Contiguous{i}));
        });
        return;
    }
    const std::size_t last = width - lanes;
    const bool overlaps = width % lanes != 0;
    const std::size_t wholeGroups = width / lanes / kTogether;
    const std::size_t left = width / lanes % kTogether;
    const auto runWholeGroups = [&]() HWY_ATTR {
        for (std::size_t group = 0; group < wholeGroups; ++group) {
            const Contiguous at{group * kTogether * lanes};
            kernel.Store(d, at, kernel.template Compute<kTogether>(d, at));
        }
    };
    if (overlaps && left == 0) {
        // The last vector overlaps the last whole group, so it goes first, on its own.
        const auto lastColumns = kernel.template Compute<1>(d, Contiguous{last});
        runWholeGroups();
        return kernel.Store(d, Contiguous{last}, lastColumns);
    }
    runWholeGroups();
    // Without an overlap, the last vector left over starts at `last` all the same.
    if (left + overlaps > 0)
        RunShortGroup<kTogether>(d, left + overlaps, wholeGroups * kTogether * lanes, last, kernel);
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

    template <std::size_t kVectors, class D, class Starts>
    HWY_INLINE Columns<D, kVectors> Compute(D d, const Starts& at) const {
        Columns<D, kVectors> columns;
        HWY_UNROLL(4)
        for (std::size_t v = 0; v < kVectors; ++v) {
            HWY_UNROLL(4)
            for (std::size_t s = 0; s < kSums; ++s)
                columns.sum[v][s] = hn::LoadU(d, sums[s] + at.template At<kVectors>(d, v));
        }
        for (std::size_t r = 0; r < rowCount; ++r) {
            hn::Vec<D> row[kVectors];
            HWY_UNROLL(4)
            for (std::size_t v = 0; v < kVectors; ++v)
                row[v] = hn::LoadU(d, rows[r] + at.template At<kVectors>(d, v));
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

    template <class D, class Starts, std::size_t kVectors>
    HWY_INLINE void Store(D d, const Starts& at, const Columns<D, kVectors>& columns) const {
        HWY_UNROLL(4)
        for (std::size_t v = 0; v < kVectors; ++v) {
            HWY_UNROLL(4)
            for (std::size_t s = 0; s < kSums; ++s)
                hn::StoreU(columns.sum[v][s], d, sums[s] + at.template At<kVectors>(d, v));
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
template <std::size_t kVectors, class D, class Starts>
HWY_INLINE void AverageColumns(D d, const Starts& at, std::size_t rowCount, const float* const* rows,
                               hn::Vec<D> (&average)[kVectors]) {
    HWY_UNROLL(4)
    for (std::size_t v = 0; v < kVectors; ++v) average[v] = hn::Zero(d);
    for (std::size_t r = 0; r < rowCount; ++r) {
        HWY_UNROLL(4)
        for (std::size_t v = 0; v < kVectors; ++v)
            average[v] = average[v] + hn::LoadU(d, rows[r] + at.template At<kVectors>(d, v));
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

    template <std::size_t kVectors, class D, class Starts>
    HWY_INLINE Columns<D, kVectors> Compute(D d, const Starts& at) const {
        Columns<D, kVectors> columns;
        AverageColumns(d, at, rowCount, rows, columns.average);
        return columns;
    }

    template <class D, class Starts, std::size_t kVectors>
    HWY_INLINE void Store(D d, const Starts& at, const Columns<D, kVectors>& columns) const {
        HWY_UNROLL(4)
        for (std::size_t v = 0; v < kVectors; ++v)
            hn::StoreU(columns.average[v], d, mean + at.template At<kVectors>(d, v));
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

    template <std::size_t kVectors, class D, class Starts>
    HWY_INLINE Columns<D, kVectors> Compute(D d, const Starts& at) const {
        Columns<D, kVectors> columns;
        AverageColumns(d, at, rowCount, rows, columns.average);
        HWY_UNROLL(4)
        for (std::size_t v = 0; v < kVectors; ++v)
            columns.squares[v] = hn::LoadU(d, sumsOfSquares + at.template At<kVectors>(d, v));
        for (std::size_t r = 0; r < rowCount; ++r) {
            HWY_UNROLL(4)
            for (std::size_t v = 0; v < kVectors; ++v) {
                const auto deviation =
                    hn::LoadU(d, rows[r] + at.template At<kVectors>(d, v)) - columns.average[v];
                columns.squares[v] = columns.squares[v] + deviation * deviation;
            }
        }
        return columns;
    }

    template <class D, class Starts, std::size_t kVectors>
    HWY_INLINE void Store(D d, const Starts& at, const Columns<D, kVectors>& columns) const {
        HWY_UNROLL(4)
        for (std::size_t v = 0; v < kVectors; ++v) {
            hn::StoreU(columns.average[v], d, mean + at.template At<kVectors>(d, v));
            hn::StoreU(columns.squares[v], d, sumsOfSquares + at.template At<kVectors>(d, v));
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
