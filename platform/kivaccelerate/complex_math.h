#pragma once

#include <kivcore/export.h>

#include <complex>
#include <cstddef>

/// \file
/// Operations on spectra, either interleaved (Complex_Float) or split into real and imaginary arrays. Counts
/// are in complex values. Products use the textbook formula, fused where the machine can, without the
/// recovery of infinities that makes std::complex slow.
/// See utility.h for the rules common to all operations.

namespace kivaccelerate {

using Complex_Float = std::complex<float>;

/// Views interleaved (real, imaginary) floats, such as the output of a real FFT, as complex values.
inline Complex_Float* AsComplex(float* pairs) {
    return reinterpret_cast<Complex_Float*>(pairs);
}
inline const Complex_Float* AsComplex(const float* pairs) {
    return reinterpret_cast<const Complex_Float*>(pairs);
}

}  // namespace kivaccelerate

namespace kivaccelerate::utility {

/// out[i] = a[i] * b[i].
ZERIZIZERID_API void Mul(std::size_t count, const Complex_Float* a, const Complex_Float* b,
                         Complex_Float* out);

/// io[i] *= src[i].
ZERIZIZERID_API void Mul_InPlace(std::size_t count, const Complex_Float* src, Complex_Float* io);

/// io[i] += a[i] * b[i].
ZERIZIZERID_API void AddProduct(std::size_t count, const Complex_Float* a, const Complex_Float* b,
                                Complex_Float* io);

/// io[i] += a[0][i] * b[0][i] + ... + a[terms - 1][i] * b[terms - 1][i]: the inner loop of a partitioned
/// convolver. It gives the bits of one AddProduct() a term, but keeps the sums in registers meanwhile.
ZERIZIZERID_API void AddProducts(std::size_t count, std::size_t terms, const Complex_Float* const* a,
                                 const Complex_Float* const* b, Complex_Float* io);

/// power[i] = re^2 + im^2.
ZERIZIZERID_API void PowerSpectrum(std::size_t count, const Complex_Float* bins, float* power);
ZERIZIZERID_API void PowerSpectrum(std::size_t count, const float* re, const float* im, float* power);
ZERIZIZERID_API void PowerSpectrum(std::size_t count, const double* re, const double* im, double* power);

/// magnitude[i] = sqrt(re^2 + im^2), with no guard against overflow of the squares.
ZERIZIZERID_API void Magnitude(std::size_t count, const Complex_Float* bins, float* magnitude);
ZERIZIZERID_API void Magnitude(std::size_t count, const float* re, const float* im, float* magnitude);
ZERIZIZERID_API void Magnitude(std::size_t count, const double* re, const double* im, double* magnitude);

/// Magnitude(), and phase[i] = atan2(im, re) in radians.
ZERIZIZERID_API void CartToPolar(std::size_t count, const Complex_Float* bins, float* magnitude,
                                 float* phase);
ZERIZIZERID_API void CartToPolar(std::size_t count, const float* re, const float* im, float* magnitude,
                                 float* phase);
ZERIZIZERID_API void CartToPolar(std::size_t count, const double* re, const double* im, double* magnitude,
                                 double* phase);

/// re = magnitude[i] * cos(phase[i]) and im = magnitude[i] * sin(phase[i]), for any phase in radians.
ZERIZIZERID_API void PolarToCart(std::size_t count, const float* magnitude, const float* phase,
                                 Complex_Float* bins);
ZERIZIZERID_API void PolarToCart(std::size_t count, const float* magnitude, const float* phase, float* re,
                                 float* im);
ZERIZIZERID_API void PolarToCart(std::size_t count, const double* magnitude, const double* phase, double* re,
                                 double* im);

}  // namespace kivaccelerate::utility
