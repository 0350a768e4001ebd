/*
 * Computes the constants that the passes read, for one size and lane count. The constructor
 * settles the row and leaf counts, then makes one `UnitCircle` that covers every period in use,
 * from which `AppendRoots` fills the twiddle tables. Entries lie in the order of use, so the loops
 * here must match those of the passes.
 */
#include <kivaccelerate/detail/fft/tables.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace kivaccelerate::detail {
namespace {

/// Roots of unity, read from a quarter wave so that their symmetries, ones and zeros are exact.
class UnitCircle {
public:
    /// Serves every power-of-two period up to `longestPeriod`.
    explicit UnitCircle(std::size_t longestPeriod)
        : quarter_(std::max<std::size_t>(longestPeriod / 4, 1)), cosine_(quarter_ + 1) {
        const double radiansPerStep = std::numbers::pi / 2 / static_cast<double>(quarter_);
        // Half of the quarter wave fills the table from both ends. The last entry is thus sin(0),
        // an exact 0, where cos(π/2) would leave a rounding error.
        for (std::size_t step = 0; 2 * step <= quarter_; ++step) {
            const double angle = radiansPerStep * static_cast<double>(step);
            cosine_[quarter_ - step] = std::sin(angle);
            cosine_[step] = std::cos(angle);
        }
    }

    /// e^(-j2π index/period), for an index below the period.
    std::complex<double> Root(std::size_t index, std::size_t period) const {
        // `period` must divide 4 * `quarter_`. With a `quarter_` of 4, index 3 of period 8 is step
        // 6: quadrant 1, offset 2.
        const std::size_t step = index * (4 * quarter_ / period);
        const double cos = cosine_[step % quarter_];
        const double sin = cosine_[quarter_ - step % quarter_];
        switch (step / quarter_) {
            case 0: return {cos, -sin};
            case 1: return {-sin, -cos};
            case 2: return {-cos, sin};
            default: return {sin, cos};
        }
    }

private:
    std::size_t quarter_;
    std::vector<double> cosine_;
};

/// Appends one packed vector of the roots `first`, `first + step` and so on.
template <class T>
void AppendRoots(AlignedVector<T>& table, const UnitCircle& circle, std::size_t period, std::size_t first,
                 std::size_t step = 0, std::size_t lanes = 1) {
    const std::size_t start = table.size();
    table.resize(start + 2 * lanes);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        const std::complex<double> root = circle.Root(first + lane * step, period);
        table[start + lane] = static_cast<T>(root.real());
        table[start + lanes + lane] = static_cast<T>(root.imag());
    }
}

template <class T>
AlignedVector<T> LaneTwiddles(const UnitCircle& circle, std::size_t points, std::size_t lanes) {
    AlignedVector<T> table;
    table.reserve(2 * (points - points / lanes));
    // Lane l holds root `bin * (row + l)`: for 64 points in 4 lanes, row 4 and bin 3 give 12, 15,
    // 18, 21. A single lane needs no twiddles.
    for (std::size_t row = 0; row < points / lanes; row += lanes)
        for (std::size_t bin = 1; bin < lanes; ++bin)
            AppendRoots(table, circle, points, bin * row, bin, lanes);
    return table;
}

template <class T>
AlignedVector<T> ColumnTwiddles(const UnitCircle& circle, std::size_t rows, std::size_t leafRows) {
    AlignedVector<T> table;
    table.reserve(2 * (rows - leafRows));
    // With 64 rows and leaves of 4, the lengths 64 and 16 add 48 + 12 = 60 pairs, just what is
    // reserved.
    for (std::size_t length = rows; length > leafRows; length /= kColumnRadix)
        for (std::size_t row = 0; row < length / kColumnRadix; ++row)
            for (std::size_t bin = 1; bin < kColumnRadix; ++bin)
                AppendRoots(table, circle, length, bin * row);
    return table;
}

/// -j·e^(-j2πk/N) for the lowest quarter of the bins k of a real transform of N samples.
template <class T>
AlignedVector<T> MirrorTwiddles(const UnitCircle& circle, std::size_t samples, std::size_t lanes) {
    const std::size_t quarterTurn = samples / 4;
    AlignedVector<T> table;
    table.reserve(2 * quarterTurn);
    // The factor -j is itself a quarter turn, so it becomes an offset to the index.
    for (std::size_t bin = 0; bin < quarterTurn; bin += lanes)
        AppendRoots(table, circle, samples, quarterTurn + bin, 1, lanes);
    return table;
}

// 16 rows give leaves of 4, and 32 give 8; up to 8 rows stay one leaf.
std::size_t LeafRows(std::size_t rows) {
    while (rows > kLongLeaf) rows /= kColumnRadix;
    return rows;
}

/// The column passes work in place, and so leave the leaves in digit-reversed order.
std::vector<std::uint32_t> LeafStarts(std::size_t rows, std::size_t leafRows) {
    std::vector<std::uint32_t> starts(rows / leafRows);
    for (std::size_t leaf = 1; leaf < starts.size(); ++leaf) {
        // Puts the lowest base-4 digit above the reversed digits already found for the rest. With
        // 64 rows and leaves of 4, leaf 6 starts at (2 * 64 + 16) / 4 = 36.
        const std::size_t lowestDigit = leaf % kColumnRadix;
        starts[leaf] =
            static_cast<std::uint32_t>((lowestDigit * rows + starts[leaf / kColumnRadix]) / kColumnRadix);
    }
    return starts;
}

}  // namespace

template <class T>
FFTTables<T>::FFTTables(std::size_t points, std::size_t lanes, FFTDomain domain)
    : rows(points / lanes), leafRows(LeafRows(rows)), leafStarts(LeafStarts(rows, leafRows)) {
    const bool isReal = domain == FFTDomain::kReal;
    // The mirror twiddles have the period of all 2 * `points` samples, which the other periods
    // divide.
    const UnitCircle circle(isReal ? 2 * points : points);
    laneTwiddles = LaneTwiddles<T>(circle, points, lanes);
    columnTwiddles = ColumnTwiddles<T>(circle, rows, leafRows);
    if (isReal) mirrorTwiddles = MirrorTwiddles<T>(circle, 2 * points, lanes);
}

template struct FFTTables<float>;
template struct FFTTables<double>;

}  // namespace kivaccelerate::detail
