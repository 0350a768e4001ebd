#pragma once

/// @file
/// Windows that are sums of cosines, by the angle that runs from 0 at one end of the window to 2 pi at
/// the other. Where the angle is measured from and how finely is the caller's, because those choices
/// shape the taps as much as the window does.

#include <cmath>

namespace dsp::detail {

/// Hann's window: 0 at both ends, 1 in the middle. Its rising half is the raised-cosine fade.
inline double HannAt(double angle) {
    return 0.5 - 0.5 * std::cos(angle);
}

/// Hamming's window: 0.08 at both ends, 1 in the middle.
inline double HammingAt(double angle) {
    return 0.54 - 0.46 * std::cos(angle);
}

/// Blackman's three-term window: 0 at both ends, 1 in the middle.
inline double BlackmanAt(double angle) {
    return 0.42 - 0.5 * std::cos(angle) + 0.08 * std::cos(2 * angle);
}

/// The four-term Blackman-Harris window, with side lobes 92 dB down: 0.00006 at both ends, 1 in the middle.
inline double BlackmanHarrisAt(double angle) {
    return 0.35875 - 0.48829 * std::cos(angle) + 0.14128 * std::cos(2 * angle) -
           0.01168 * std::cos(3 * angle);
}

}  // namespace dsp::detail
