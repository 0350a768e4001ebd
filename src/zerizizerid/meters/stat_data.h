#pragma once

#include <kivcore/export.h>

#include <array>
#include <cstdint>
#include <vector>

namespace dsp {

/// What Stats has measured of one channel. Hosts read the fields directly, so their order and types are
/// fixed.
///
/// Levels are in dB with a floor of -340. Positions count samples from the start of the measurement, and -1
/// means none. Only copying allocates. One thread at a time.
class ZERIZIZERID_API StatData {
public:
    /// Bin k counts the window levels from k / 20 - 180 dB up to the next bin.
    static constexpr int kHistogramBins = 3800;
    using Histogram = std::array<double, kHistogramBins>;

    void swap(StatData& other) noexcept;

    /// True of every record that the library makes.
    bool IsValid() const { return valid; }

    /// Makes the record as new, except for `peakPosition` and `truePeakPosition`.
    void Clear();

    /// Divides the levels from `startDb` to `endDb` into `bins` slices for GetHistogramData().
    void SetHistogramRegion(double startDb, double endDb, int bins);

    /// The tallest bin of a slice, in percent of the tallest of all; 0 without a region or a count.
    double GetHistogramData(int index);

    /// The same for the bins between those that hold the two levels, and for at least one bin.
    double GetHistogramValue(double fromDb, double toDb);

    /// The percentage of window levels that reach -`dB`.
    float GetClippingPercent(double dB);

    float minSample = 65536;  ///< Full scale is 32768 here, in `maxSample` and in `dcSum`.
    float maxSample = -65536;
    double peakDb = 0;
    std::int32_t clippedSamples = 0;  ///< Stops at the largest value that it can hold.
    double dcOffsetPercent = 0;       ///< The mean sample, of full scale.
    double dcSum = 0;
    double minRmsDb = 10000;  ///< Of any window.
    double maxRmsDb = -10000;
    double averageRmsDb = 0;  ///< The mean of the windows' levels; one window of exact zeros makes it -340.
    double rmsLogSum = 0;     ///< Of log10 of the windows' RMS values.
    double totalRmsDb = 0;    ///< Of the whole stream.
    double histogramLevelDb = -340;  ///< 0.8 of the mode, 0.1 of the mean and 0.1 of the top 1 %.
    double weightedHistogramLevelDb = -340;
    double rmsModeDb = -340;  ///< The most prominent level, where each dB counts 1.2 times the one below.
    double weightedRmsModeDb = -340;
    double rmsRangeDb = 0;        ///< From `minRmsDb` to `maxRmsDb`.
    double histogramRangeDb = 0;  ///< From the bottom 0.5 % to the top 0.1 %.
    std::int32_t bitsUsed = 0;    ///< The finest resolution that any sample needs, up to 32.
    float truePeakDb = 0;         ///< As TruePeak reads it, with a floor of -300.
    long long peakPosition = -1;
    long long minSamplePosition = -1;
    long long maxSamplePosition = -1;
    long long firstClipPosition = -1;
    long long minRmsPosition = -1;  ///< The window's centre.
    long long maxRmsPosition = -1;
    long long truePeakPosition = -1;
    std::vector<long long> clipOffsets;  ///< Of each clipped sample from the first.
    Histogram histogram{};
    double histogramPeak = 0;  ///< The tallest bin, or 0 until a query needs it.
    bool valid = true;
    std::int32_t regionBins = 0;
    double regionStartDb = 0;
    double regionEndDb = 0;

private:
    /// Of the bins from `first` to `last`, or of `first` alone if `last` lies below it.
    double HeightPercent(long long first, long long last);
};

}  // namespace dsp
