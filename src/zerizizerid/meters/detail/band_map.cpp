#include <zerizizerid/meters/detail/band_map.h>

#include <kivaccelerate/statistics.h>

#include <algorithm>
#include <cmath>

namespace dsp::spectrummeter::detail {
namespace {

using Bins = std::span<const kivaccelerate::Complex_Float>;

/// The Nyquist bin has no mirror image, so it counts with half its magnitude. No band reaches down to DC.
double SumOfPowers(Bins bins, std::size_t first, std::size_t end) {
    const std::size_t nyquist = bins.size() - 1;
    const auto* parts = reinterpret_cast<const float*>(bins.data() + first);
    const double sum = kivaccelerate::utility::SumOfSquares(2 * (std::min(end, nyquist) - first), parts);
    return end > nyquist ? sum + 0.25 * bins[nyquist].real() * bins[nyquist].real() : sum;
}

}  // namespace

void BandMap::Configure(SpectrumType type, float sampleRate, std::size_t points) {
    std::span<const float> edges = kCriticalEdgesHz;
    if (type == SpectrumType::kThirdOctave) edges = kThirdOctaveEdgesHz;
    bandCount_ = edges.size();

    // The bins share the range equally, which places the last one a bin short of the Nyquist frequency.
    const std::size_t binCount = points / 2 + 1;
    const float binWidthHz = 0.5f * sampleRate / static_cast<float>(binCount);
    std::size_t bin = 0;
    for (std::size_t band = 0; band < bandCount_; ++band) {
        while (bin < binCount && static_cast<float>(bin) * binWidthHz <= edges[band]) ++bin;
        firstBins_[band] = bin;
    }
    firstBins_[bandCount_] = binCount;
}

void BandMap::ProcessBand(Bins bins, std::span<float> bands) const {
    const double scale = 1 / static_cast<double>(bins.size() - 1);
    std::ranges::fill(bands, 0.0f);
    for (std::size_t band = 0; band < bandCount_; ++band) {
        if (BinCount(band) == 0) continue;
        const double power = SumOfPowers(bins, firstBins_[band], firstBins_[band + 1]);
        bands[band] = static_cast<float>(scale * std::sqrt(power / static_cast<double>(BinCount(band))));
        if (band > 0 && BinCount(band - 1) == 0) bands[band - 1] = bands[band == 1 ? band : band - 2];
    }
}

}  // namespace dsp::spectrummeter::detail
