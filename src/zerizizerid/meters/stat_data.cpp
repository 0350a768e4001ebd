/*
 * Answers queries about a histogram of window levels, by turning levels in dB into bin numbers and
 * giving heights in percent of the tallest bin. HeightPercent() finds that bin on the first query
 * and keeps it in histogramPeak, so code that changes the histogram afterwards has to set
 * histogramPeak back to 0.
 */
#include <zerizizerid/meters/stat_data.h>

#include <zerizizerid/meters/detail/level_histogram.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <numeric>
#include <utility>

namespace dsp {
namespace {

using utility::Clamped;

constexpr long long kLastBin = StatData::kHistogramBins - 1;

/// May lie outside the histogram, but never so far that a step to its neighbour overflows.
long long BinHolding(double levelDb) {
    return SaturatingCast<std::int32_t>(detail::BinPosition(levelDb));
}

}  // namespace

void StatData::swap(StatData& other) noexcept {
    if (this != &other) std::swap(*this, other);
}

void StatData::Clear() {
    StatData cleared;
    cleared.peakPosition = peakPosition;
    cleared.truePeakPosition = truePeakPosition;
    // Emptied and moved rather than replaced, so the vector keeps its capacity for the next
    // measurement.
    clipOffsets.clear();
    cleared.clipOffsets = std::move(clipOffsets);
    *this = std::move(cleared);
}

void StatData::SetHistogramRegion(double startDb, double endDb, int bins) {
    regionStartDb = startDb;
    regionEndDb = endDb;
    regionBins = bins;
}

double StatData::GetHistogramData(int index) {
    if (regionBins == 0 || regionStartDb >= regionEndDb) return 0;
    const double sliceDb = (regionEndDb - regionStartDb) / regionBins;
    const long long first = BinHolding(regionStartDb + index * sliceDb);
    // The bin at the slice's end belongs to the next slice. A slice from -60 to -59 dB covers bins
    // 2400 to 2419. One narrower than a bin can put `last` below `first`, and then reads `first`
    // alone.
    const long long last = BinHolding(regionStartDb + (index + 1.0) * sliceDb) - 1;
    return last < 0 || first >= kLastBin ? 0 : HeightPercent(first, last);
}

double StatData::GetHistogramValue(double fromDb, double toDb) {
    return HeightPercent(BinHolding(fromDb) + 1, BinHolding(toDb) - 1);
}

float StatData::GetClippingPercent(double dB) {
    // The upper limit is one past the last bin, so a level above the histogram sums nothing and
    // gives 0.
    const long long first = Clamped(BinHolding(-dB), 0, kHistogramBins);
    const double total = std::accumulate(histogram.begin(), histogram.end(), 0.0);
    const double above = std::accumulate(histogram.begin() + first, histogram.end(), 0.0);
    return total == 0 ? 0 : static_cast<float>(above * 100 / total);
}

double StatData::HeightPercent(long long first, long long last) {
    if (histogramPeak == 0) histogramPeak = std::ranges::max(histogram);
    if (histogramPeak == 0) return 0;
    // Limited before `last`, which uses it as its lower bound, so the range below holds at least
    // one bin.
    first = Clamped(first, 0, kLastBin);
    last = Clamped(last, first, kLastBin);
    return *std::max_element(histogram.begin() + first, histogram.begin() + last + 1) * 100 / histogramPeak;
}

}  // namespace dsp
