#pragma once

#include <array>
#include <vector>

namespace dsp::utility {

/// In Hz. The first 25 entries bound the 24 critical bands; the last closes a band for all that lies above.
inline constexpr std::array<float, 26> kBarkBandEdges = {
    0,    100,  200,  300,  400,  510,  630,  770,  920,  1080, 1270,  1480,  1720,
    2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500, 1000000};

/// The critical bands, merged a fixed number at a time and laid over the bins of an FFT.
struct BarkBands {
    /// The largest grouping that leaves two bands.
    static constexpr unsigned kMaxGrouping = 24;

    /// No bands.
    BarkBands() = default;

    /// Makes 25 / `grouping` bands, rounded up. `grouping` is clamped to 1 .. kMaxGrouping.
    BarkBands(unsigned grouping, unsigned fftSize, float sampleRate);

    unsigned Count() const { return static_cast<unsigned>(centersHz.size()); }

    /// Rising. That of the top band lies far above the audible range.
    std::vector<float> centersHz;

    /// Band b has the bins from edgeBins[b] up to, but without, edgeBins[b + 1]. The top band includes
    /// the Nyquist bin. Bands that are narrower than a bin or lie above that one may be empty.
    std::vector<unsigned> edgeBins;
};

}  // namespace dsp::utility
