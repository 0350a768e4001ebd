/*
 * Solves a least-squares problem in two phases that share `a`, `d` and `pivots`. Factorise()
 * brings the largest remaining column forward, turns it into a reflector stored in its own place,
 * and applies that to the columns after it. Solve() applies the same reflectors to `b`,
 * substitutes backwards and undoes the column exchanges, so one factorisation can serve several
 * right-hand sides.
 */
#include <zerizizerid/dynamics/detail/householder.h>

#include <kivaccelerate/utility.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <span>
#include <utility>

namespace dsp {
namespace {

namespace vec = kivaccelerate::utility;

struct Matrix {
    std::span<double> Column(std::size_t column, std::size_t firstRow = 0) const {
        return {values + column * rows + firstRow, rows - firstRow};
    }

    double* values;
    std::size_t rows;
    std::size_t columns;
};

struct Pivot {
    std::size_t column;
    double norm;
};

/// Scaled by the largest element, so that the squares can neither overflow nor vanish.
double Norm(std::span<const double> values) {
    double largest = 0;
    for (const double value : values) largest = std::max(largest, std::abs(value));
    if (largest == 0) return 0;
    const double scale = 1 / largest;
    double sum = 0;
    for (const double value : values) sum += (value * scale) * (value * scale);
    return largest * std::sqrt(sum);
}

// Compares only the rows from `step` down, as those above are finished. If nothing but zeros
// remains, `step` itself is returned with a norm of 0, which ends up as a zero on the diagonal.
Pivot FindPivot(const Matrix& a, std::size_t step) {
    Pivot best{step, 0};
    for (std::size_t column = step; column < a.columns; ++column) {
        const double norm = Norm(a.Column(column, step));
        if (norm > best.norm) best = {column, norm};
    }
    return best;
}

/// Replaces `column` by the v, of squared length 2, for which I - v v' maps the column onto its first axis.
/// Returns where on that axis.
double MakeReflector(std::span<double> column, double norm) {
    vec::MulConstant_InPlace(column.size(), column.data(), 1 / norm);
    // Adding 1 with the sign of the first element avoids cancellation. For (3, 4) with norm 5, the
    // scaled column is (0.6, 0.8) and `lead` is 1.6, so v is (1.6, 0.8) / sqrt(1.6), and the
    // column maps onto -5.
    const double sign = column[0] < 0 ? -1 : 1;
    const double lead = std::abs(column[0]) + 1;
    column[0] = sign * lead;
    const double root = std::sqrt(lead);
    for (double& value : column) value /= root;
    return -sign * norm;
}

void Reflect(std::span<const double> reflector, double* values) {
    const double projection = vec::DotProduct(reflector.size(), reflector.data(), values);
    vec::AddProductConstant(reflector.size(), reflector.data(), values, -projection);
}

/// Clears column `step` below the diagonal, and returns its diagonal element.
double Eliminate(const Matrix& a, std::size_t step, double norm) {
    const std::span reflector = a.Column(step, step);
    // A single element is already the diagonal. The 0 left behind makes the later Reflect() on `b`
    // do nothing.
    if (reflector.size() == 1) return std::exchange(reflector[0], 0);
    if (norm == 0) return 0;
    const double diagonal = MakeReflector(reflector, norm);
    for (std::size_t column = step + 1; column < a.columns; ++column)
        Reflect(reflector, a.Column(column, step).data());
    return diagonal;
}

void Factorise(const Matrix& a, double* diagonal, int* pivots) {
    for (std::size_t step = 0; step < a.columns; ++step) {
        const Pivot pivot = FindPivot(a, step);
        // Whole columns are exchanged, because the rows above `step` already belong to R and must
        // move along.
        if (pivot.column != step) std::ranges::swap_ranges(a.Column(step), a.Column(pivot.column));
        pivots[step] = static_cast<int>(pivot.column) + 1;
        diagonal[step] = Eliminate(a, step, pivot.norm);
    }
}

void Solve(const Matrix& a, const double* diagonal, const int* pivots, double* b, double* x) {
    for (std::size_t step = 0; step < a.columns; ++step) Reflect(a.Column(step, step), b + step);
    if (std::count(diagonal, diagonal + a.columns, 0.0) > 0) return vec::Zero(a.columns, x);

    for (std::size_t row = a.columns; row-- > 0;) {
        double known = 0;
        // R's diagonal comes from `diagonal`, since `a` holds reflector elements there.
        for (std::size_t column = row + 1; column < a.columns; ++column)
            known += a.Column(column)[row] * x[column];
        x[row] = (b[row] - known) / diagonal[row];
    }
    // The exchanges build on one another, so they are undone last to first.
    for (std::size_t step = a.columns; step-- > 0;) std::swap(x[step], x[pivots[step] - 1]);
}

}  // namespace

int HouseholderLeastSquares(double* a, double* b, double* x, double* d, int* pivots, int m, int n, int mode) {
    assert(n >= 0 && m >= n);
    const Matrix matrix{a, static_cast<std::size_t>(m), static_cast<std::size_t>(n)};
    if (mode == kFactoriseAndSolve) Factorise(matrix, d, pivots);
    Solve(matrix, d, pivots, b, x);
    return 0;
}

}  // namespace dsp
