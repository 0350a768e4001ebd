#pragma once

#include <vector>

namespace dsp::nonoise {

/// The analysis window of noise prints: 0 at the start, 1 at `size` / 2 and symmetric about that.
///
/// It is only nearly a Blackman-Harris window, and stored prints were measured through this very shape.
std::vector<double> PrintWindow(int size);

/// Turns the magnitude of a bin of an unnormalised transform into the scale of a print.
constexpr double PrintScale(int size) {
    return 4.0 / size;
}

}  // namespace dsp::nonoise
