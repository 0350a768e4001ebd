/*
 * Splits a spectrum into adjoining regions around its local maxima and rates how far each stands
 * out. FindPeaks() lists the maxima, then sets the borders at the lowest bins between them, and
 * last spreads one peak-to-valley ratio over each region. Maxima and borders come from the plain
 * magnitudes, the ratio from the smoothed ones.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/peaks.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <algorithm>

namespace dsp::stretch::dezido {
namespace {

constexpr float kLargestPeakOffset = 0.7f;

/// For a region whose valley is silent.
constexpr float kDefaultPeakToValley = 1.5f;

void ListMaxima(std::span<const float> magnitude, std::vector<SpectralPeak>& peaks) {
    const int numBins = static_cast<int>(magnitude.size());
    peaks.clear();
    for (int bin = 1; bin < numBins - 1; ++bin)
        if (magnitude[bin] > std::max(magnitude[bin - 1], magnitude[bin + 1]))
            peaks.push_back({.bin = bin, .position = InterpolatePeak(magnitude, bin)});
    // Later steps read the first and last peak unchecked, so the list must not stay empty. This
    // peak can lie outside its region: eight equal bins give peak 4 with bins 0 to 3.
    if (peaks.empty()) peaks.push_back({.bin = numBins / 2, .position = static_cast<float>(numBins / 2)});
}

void DivideAtTroughs(std::span<const float> magnitude, std::span<SpectralPeak> peaks) {
    int trough = FindMinimumIndex(magnitude.data(), 0, peaks.front().bin);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const int nextPeak = i + 1 < peaks.size() ? peaks[i + 1].bin : static_cast<int>(magnitude.size());
        peaks[i].start = trough;
        // A region's end is the next one's start and is not part of it. Magnitudes 2, 1, 5, 3, 4,
        // 2 give the regions 1 to 2 and 3 to 4, with bins 0 and 5 in none.
        peaks[i].end = trough = FindMinimumIndex(magnitude.data(), peaks[i].bin, nextPeak - 1);
    }
}

/// Both troughs count.
float PeakToValley(const float* magnitude, const SpectralPeak& peak) {
    float valley = magnitude[peak.start];
    float top = valley;
    for (int bin = peak.start + 1; bin <= peak.end; ++bin) {
        valley = std::min(valley, magnitude[bin]);
        top = std::max(top, magnitude[bin]);
    }
    return valley > 0 ? top / valley : kDefaultPeakToValley;
}

}  // namespace

float InterpolatePeak(std::span<const float> magnitude, int bin) {
    const auto centre = static_cast<float>(bin);
    if (bin == 0 || bin == std::ssize(magnitude) - 1) return centre;
    const float below = magnitude[bin - 1];
    const float above = magnitude[bin + 1];
    const float curvature = 2 * magnitude[bin] - above - below;
    if (curvature == 0) return centre;
    // Magnitudes 1, 4, 3 put the vertex 0.25 bins up. A strict maximum stays within half a bin;
    // the limit matters for other bins, which PropagateRegion() may pass.
    return ClampFloat(centre + (above - below) / (2 * curvature), centre - kLargestPeakOffset,
                      centre + kLargestPeakOffset);
}

void FindPeaks(int binLimit, ChannelSpectrum& spectrum) {
    const auto magnitude = std::span{spectrum.magnitude}.first(binLimit);
    ListMaxima(magnitude, spectrum.peaks);
    DivideAtTroughs(magnitude, spectrum.peaks);
    for (const SpectralPeak& peak : spectrum.peaks)
        std::fill(&spectrum.peakToValley[peak.start], &spectrum.peakToValley[peak.end],
                  PeakToValley(spectrum.smoothedMagnitude.data(), peak));
}

}  // namespace dsp::stretch::dezido
