#pragma once

namespace dsp {

/// The `mode` of HouseholderLeastSquares() that factorises first. Any other value reuses what an earlier call
/// left in `a`, `d` and `pivots`.
inline constexpr int kFactoriseAndSolve = 1;

/// Finds the `x` that minimises |a x - b|, by Householder QR factorisation with column pivoting. If the
/// factorisation runs out of non-zero columns, `x` is all zeros. Always returns 0.
///
/// @param a       m rows by n <= m columns, column after column. Becomes R above the diagonal, and the
///                Householder vectors from there down.
/// @param b       m values; becomes Q' b.
/// @param x       n values.
/// @param d       m values, of which the first n become the diagonal of R.
/// @param pivots  n values: the column, counted from 1, that was exchanged into each place.
int HouseholderLeastSquares(double* a, double* b, double* x, double* d, int* pivots, int m, int n, int mode);

}  // namespace dsp
