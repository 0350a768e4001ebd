#pragma once

/// @file
/// The scale of the statistics' level histograms, and the figures that are read from them.

#include <zerizizerid/meters/stat_data.h>

namespace dsp::detail {

inline constexpr double kFloorLevelDb = -340;
inline constexpr int kLowestBinDb = -180;
inline constexpr int kBinsPerDb = 20;

/// Truncated, this is the bin that holds the level.
constexpr double BinPosition(double levelDb) {
    return (levelDb - kLowestBinDb) * kBinsPerDb;
}

/// Ignores a level that has no bin.
void CountLevel(StatData::Histogram& histogram, double levelDb);

/// As it stands, the summary of an empty histogram.
struct HistogramSummary {
    double rangeDb = 0;
    double modeDb = kFloorLevelDb;
    double levelDb = kFloorLevelDb;
};

HistogramSummary Summarize(const StatData::Histogram& histogram);

}  // namespace dsp::detail
