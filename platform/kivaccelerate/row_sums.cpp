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
            for (std::size_t s = 0; s < kSums; ++s) sum[s] = sum[s] + row * hn::Set(d, weights[s][r]);
        }
#pragma GCC unroll 4
        for (std::size_t s = 0; s < kSums; ++s) hn::StoreU(sum[s], d, sums[s] + i);
    });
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
