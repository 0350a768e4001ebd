#pragma once

#include <complex>
#include <span>
#include <vector>

namespace dsp::detail {

/// The `size` real samples whose unscaled DFT has the bins 0 to size / 2 given, for any size from 1 up, in
/// O(size log size). The imaginary parts of bin 0 and of a bin at the Nyquist frequency are ignored.
std::vector<float> InverseRealDft(std::span<const std::complex<float>> bins, std::size_t size);

}  // namespace dsp::detail
