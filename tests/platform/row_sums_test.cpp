/*
 * Compares the multi-row kernels with the same sums built one row at a time from simpler kernels,
 * bit for bit. The reference for the weighted sums calls AddProductConstant per row; the one for
 * means and deviations chains Add_InPlace, MulConstant_InPlace, Sub and AddProduct. Outputs of the
 * tested kernels live in Fenced buffers and are read back through Values().
 */
#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/row_sums.h>
#include <platform/kernel_checks.h>

namespace kivaccelerate::test {
namespace {

using namespace utility;

TEST(RowSums, WeightedRowsHaveTheBitsOfOneProductAfterAnother) {
    constexpr std::size_t kRows = 9;
    ForEachLength([](std::size_t width) {
        const auto values = RandomValues<float>(kRows * width, 1);
        const auto weights = RandomValues<float>(kMostWeightedSums * kRows, 2);
        std::vector<const float*> rows, weightRows;
        // The row pointers run backwards through memory: for width 4, rows[0] is at offset 32 and
        // rows[8] at 0. A kernel that took the rows to follow one another from the first pointer
        // would fail.
        for (std::size_t r = 0; r < kRows; ++r) rows.push_back(values.data() + (kRows - 1 - r) * width);
        for (std::size_t s = 0; s < kMostWeightedSums; ++s) weightRows.push_back(weights.data() + s * kRows);

        for (std::size_t sumCount = 1; sumCount <= kMostWeightedSums; ++sumCount) {
            std::vector<Fenced<float>> sums;
            std::vector<float*> sumRows;
            for (std::size_t s = 0; s < sumCount; ++s) sums.emplace_back(RandomValues<float>(width, 3 + s));
            // Pointers are taken in a second loop because the vector relocates its elements while
            // it grows.
            for (Fenced<float>& sum : sums) sumRows.push_back(sum.data());
            std::vector<std::vector<float>> want;
            // The reference starts from the same random contents, so a kernel that overwrote its
            // sums instead of adding to them would differ.
            for (Fenced<float>& sum : sums) want.push_back(sum.Values());

            AddWeightedRows(width, kRows, rows.data(), sumCount, weightRows.data(), sumRows.data());
            for (std::size_t s = 0; s < sumCount; ++s) {
                // Float addition is not associative, so this order of rows, first to last, is part
                // of what the kernel must reproduce.
                for (std::size_t r = 0; r < kRows; ++r)
                    AddProductConstant(width, rows[r], want[s].data(), weights[s * kRows + r]);
                ASSERT_EQ(sums[s].Values(), want[s]) << sumCount << " sums, sum " << s;
            }
        }
    });
}

TEST(RowSums, MeansAndSquaredDeviationsHaveTheBitsOfOneRowAfterAnother) {
    constexpr std::size_t kRows = 7;
    ForEachLength([](std::size_t width) {
        const auto values = RandomValues<float>(kRows * width, 1, 3);
        std::vector<const float*> rows;
        for (std::size_t r = 0; r < kRows; ++r) rows.push_back(values.data() + (kRows - 1 - r) * width);
        const auto start = RandomValues<float>(width, 2);

        std::vector<float> wantMean(width), wantSquares(start), difference(width);
        for (const float* row : rows) Add_InPlace(width, row, wantMean.data());
        // The mean is the sum times a rounded 1/7, which may differ in the last bit from a
        // division by 7.
        MulConstant_InPlace(width, wantMean.data(), 1 / static_cast<float>(kRows));
        // The deviations need the finished mean, hence a second pass over the rows.
        for (const float* row : rows) {
            Sub(width, row, wantMean.data(), difference.data());
            AddProduct(width, difference.data(), difference.data(), wantSquares.data());
        }

        Fenced<float> mean(width), squares(start);
        AddSquaredDeviations(width, kRows, rows.data(), mean.data(), squares.data());
        ASSERT_EQ(mean.Values(), wantMean);
        ASSERT_EQ(squares.Values(), wantSquares);

        Fenced<float> average(width);
        AverageRows(width, kRows, rows.data(), average.data());
        ASSERT_EQ(average.Values(), wantMean);
    });
}

}  // namespace
}  // namespace kivaccelerate::test
