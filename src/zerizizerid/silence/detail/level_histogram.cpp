/*
 * Counts levels in bins and searches the low end of the bins in use for a noise peak and the
 * valley above it. Add() only raises counts, so blocks may come in any order. FindNoiseFloor()
 * changes nothing and can run again after more levels.
 */
#include <zerizizerid/silence/detail/level_histogram.h>

#include <zerizizerid/silence/detail/level_detector.h>

namespace dsp::nosilence {
namespace {

constexpr double kLowestDb = -90;
constexpr double kBinWidthDb = 0.1;
constexpr double kNoiseShareOfRange = 0.33;

/// Summed bin by bin: its rounding decides where the search for the valley ends.
double LevelOfBin(int bin) {
    double levelDb = kLowestDb;
    for (int i = 0; i < bin; ++i) levelDb += kBinWidthDb;
    return levelDb;
}

}  // namespace

void LevelHistogram::Add(std::span<const double> levelsDb) {
    constexpr double kOffsetDb = LevelDetector::kFullScaleOffsetDb - kLowestDb;
    for (const double levelDb : levelsDb) {
        const double bin = (levelDb + kOffsetDb) / kBinWidthDb + 0.5;
        // The cast cuts toward zero, so values between -1 and 0 still land in bin 0. A NaN fails
        // both tests.
        if (bin > -1 && bin < kBins) ++counts_[static_cast<int>(bin)];
    }
}

LevelHistogram::NoiseFloor LevelHistogram::FindNoiseFloor() const {
    int first = 0;
    int last = kBins - 1;
    while (first < last && counts_[first] == 0) ++first;
    while (first < last && counts_[last] == 0) --last;
    double levelDb = LevelOfBin(first);
    const double limitDb = levelDb + kNoiseShareOfRange * (LevelOfBin(last) - levelDb);

    NoiseFloor noise;
    std::int64_t largest = 0;
    std::int64_t smallest = 0;
    // With one bin in use, or none, the limit equals the start and both levels stay 0.
    for (int bin = first; levelDb < limitDb; ++bin, levelDb += kBinWidthDb) {
        if (counts_[bin] > largest) {
            // A higher peak discards the valley found below it.
            largest = smallest = counts_[bin];
            noise = {.peakDb = levelDb, .valleyDb = 0};
        } else if (counts_[bin] < smallest) {
            smallest = counts_[bin];
            noise.valleyDb = levelDb;
        }
    }
    return noise;
}

}  // namespace dsp::nosilence
