#pragma once

/// @file
/// Slow and plainly right versions of what the library does fast.

#include <support/samples.h>

#include <complex>

namespace dsp::test {

using Complex = std::complex<double>;

/// All N bins of X[k] = sum of x[n] exp(-2 pi i k n / N), summed directly in long double. Any N.
std::vector<Complex> DirectDft(std::span<const Complex> samples);
std::vector<Complex> DirectDft(std::span<const double> samples);
std::vector<Complex> DirectDft(SampleSpan samples);

/// Undoes DirectDft(), so it divides by N.
std::vector<Complex> DirectInverseDft(std::span<const Complex> bins);

/// DirectDft() for long signals: a textbook radix-2 transform in double. N must be a power of two.
std::vector<Complex> ReferenceFft(std::vector<Complex> samples);
std::vector<Complex> ReferenceInverseFft(std::vector<Complex> bins);

/// The `signal.size() + taps.size() - 1` samples of the convolution, summed in double. Samples of
/// `signal` that are zero cost nothing, so sparse signals suit long responses.
Samples DirectConvolution(SampleSpan signal, SampleSpan taps);

/// `signal` through the difference equation with numerator `b` and denominator `a`, in double.
Samples DirectIir(SampleSpan signal, const std::vector<double>& b, const std::vector<double>& a);

}  // namespace dsp::test
