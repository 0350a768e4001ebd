/*
 * Samples half a Blackman-Harris curve and mirrors it about the peak; a size below 1 gives an
 * empty window.
 */
#include <zerizizerid/denoise/detail/print_window.h>

#include <zerizizerid/denoise/detail/blackman_harris.h>

namespace dsp::nonoise {

std::vector<double> PrintWindow(int size) {
    if (size < 1) return {};
    std::vector<double> window(size);
    window[size / 2] = 1;
    // Starts at 1, so that size - i stays inside the array.
    for (int i = 1; i < size / 2; ++i)
        window[i] = window[size - i] = denoise::BlackmanHarris(i - 1, size, size - 1);
    return window;
}

}  // namespace dsp::nonoise
