#pragma once

#include <kivaccelerate/complex_math.h>
#include <zerizizerid/meters/spectrum_meter_settings.h>

#include <array>
#include <cstddef>
#include <span>

namespace dsp::spectrummeter::detail {

/// 20 * 2^(k / 3).
inline constexpr std::array<float, 32> kThirdOctaveEdgesHz = [] {
    constexpr double kThirds[] = {1, 1.2599210498948732, 1.5874010519681994};
    std::array<float, 32> edges{};
    for (int k = 0; k < 32; ++k) edges[k] = static_cast<float>((20 << (k / 3)) * kThirds[k % 3]);
    return edges;
}();

inline constexpr std::array<float, 26> kCriticalEdgesHz = {
    20,   100,  200,  300,  400,  510,  630,  770,  920,  1080, 1270,  1480,  1720,
    2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500, 20000};

/// Reduces the bins of a spectrum to third-octave or critical bands. A band has the bins above its own edge,
/// up to and including the next. Nothing allocates.
class BandMap {
public:
    void Configure(SpectrumType type, float sampleRate, std::size_t points);

    std::size_t BandCount() const { return bandCount_; }

    /// Gives each band the RMS of its bins, scaled by 2 / points. A band too narrow to hold a bin repeats the
    /// one below (the lowest, the one above) provided that the band above holds one; otherwise it reads 0.
    void ProcessBand(std::span<const kivaccelerate::Complex_Float> bins, std::span<float> bands) const;

private:
    std::size_t BinCount(std::size_t band) const { return firstBins_[band + 1] - firstBins_[band]; }

    std::array<std::size_t, kThirdOctaveEdgesHz.size() + 1> firstBins_{};
    std::size_t bandCount_ = 0;
};

}  // namespace dsp::spectrummeter::detail
