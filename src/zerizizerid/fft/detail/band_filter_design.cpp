/*
 * Samples a band's wanted response on a grid finer than the filter, transforms it into an impulse
 * response and tapers the middle of that with a Kaiser window. The response is real and even, so
 * its transform is real too and the imaginary part can be dropped. Taps and window share the
 * centre `length / 2`, which keeps the phase linear.
 */
#include <zerizizerid/fft/detail/band_filter_design.h>

#include <zerizizerid/fft/fft_window.h>
#include <zerizizerid/fft/ipp_fft.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>

namespace dsp::detail {
namespace {

/// The zero-phase response on a whole grid. Edges are counted in bins away from half the sample rate.
std::vector<double> IdealResponse(const FilterBand& band, int gridSize) {
    const int half = gridSize / 2;
    const int lowEdge = half - static_cast<int>(band.lowCutoff * gridSize);
    const int highEdge = std::min(half, half - static_cast<int>(band.highCutoff * gridSize) + 1);

    std::vector<double> response(gridSize, band.inverted ? 1.0 : 0.0);
    const auto set = [&](int offset, double value) {
        if (offset < half) response[half - offset] = response[half + offset] = value;
    };
    // On a grid of 64, a low-pass at 0.4 has highEdge 8: the offset starts at 10, bin 22 is set to
    // 0, and bins 21 down to 1 pass.
    int offset = 2 * ((highEdge + 3) / 2);
    if (lowEdge - highEdge >= 2) set(offset++, 0.0);
    for (; offset < lowEdge; ++offset) set(offset, band.inverted ? 0.0 : 1.0);
    // `set` stops short of bin 0, whose mirror image would lie past the end of the grid, so DC
    // takes its neighbour's value.
    response[0] = response[1];
    return response;
}

}  // namespace

std::vector<double> DesignBandFilter(const FilterBand& band, int length, double attenuationDb) {
    assert(length >= 3);
    const auto order = static_cast<unsigned>(length - 1);
    const int gridSize = static_cast<int>(std::bit_ceil(order + order / 2 + 1));
    std::vector<double> re = IdealResponse(band, gridSize);
    std::vector<double> im(gridSize);
    IppFFT(gridSize).FFT(re.data(), im.data(), -1);

    std::vector<double> taps(length);
    for (int i = 0; i < length; ++i) taps[i] = re[std::abs(i - length / 2)] / gridSize;
    GetFFTWindow(taps.data(), length, 1.0, fftwindow::kKaiser | fftwindow::kWhole | fftwindow::kMultiply,
                 attenuationDb);
    return taps;
}

}  // namespace dsp::detail
