/*
 * Compares ColumnSpectrumMagnitudes with a directly summed DFT in double precision, for each
 * column of a row-major block and the widths ForEachLength supplies. One weight applies to a whole
 * row, and output rows are bins.
 */
#include <kivaccelerate/column_spectrum.h>
#include <platform/kernel_checks.h>

#include <numbers>

namespace kivaccelerate::test {
namespace {

using namespace utility;

TEST(ColumnSpectrum, GivesTheMagnitudesOfTheDftOfEachWeightedColumn) {
    constexpr std::size_t kLength = kColumnSpectrumLength;
    const auto weights = RandomValues<float>(kLength, 3, 2);
    ForEachLength([&](std::size_t width) {
        const auto rows = RandomValues<float>(kLength * width, 1);
        // Only the lower half of the bins is stored, without the one at kLength / 2.
        Fenced<float> magnitudes(kLength / 2 * width);
        ColumnSpectrumMagnitudes(width, rows.data(), weights.data(), magnitudes.data());
        for (std::size_t column = 0; column < width; ++column) {
            for (std::size_t bin = 0; bin < kLength / 2; ++bin) {
                std::complex<double> sum;
                for (std::size_t n = 0; n < kLength; ++n) {
                    // Whole turns leave the phase unchanged, so the integer remainder keeps the
                    // angle small and std::polar accurate.
                    const double turns = static_cast<double>(bin * n % kLength) / kLength;
                    sum += double{weights[n]} * rows[n * width + column] *
                           std::polar(1.0, -2 * std::numbers::pi * turns);
                }
                ASSERT_NEAR(magnitudes[bin * width + column], std::abs(sum), 2e-5) << column << ", " << bin;
            }
        }
    });
}

}  // namespace
}  // namespace kivaccelerate::test
