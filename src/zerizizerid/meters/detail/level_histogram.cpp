/*
 * Keeps counts of levels in bins of 1/20 dB and condenses them into a range, a mode and one
 * overall level. CountLevel() fills the histogram; Summarize() reads percentiles straight from the
 * counts, then has FindCentre() scan them through an interpolation kernel for the mode and the
 * mean. The overall level blends the mode with the mean and a loud percentile.
 */
#include <zerizizerid/meters/detail/level_histogram.h>

#include <zerizizerid/utils/detail/cosine_windows.h>
#include <zerizizerid/utils/detail/windowed_sinc.h>

#include <cmath>
#include <numbers>
#include <numeric>

namespace dsp::detail {
namespace {

using Histogram = StatData::Histogram;

constexpr int kBins = StatData::kHistogramBins;
constexpr int kKernelReach = 10;
constexpr double kProminencePerDb = 1.2;

constexpr double kRangeTopPercent = 0.1;
constexpr double kRangeBottomPercent = 0.5;
constexpr double kLoudPercent = 1;
constexpr double kModeWeight = 0.8;
constexpr double kMeanAndLoudWeight = 0.1;

enum class Direction { kFromTop, kFromBottom };

double LevelOf(int bin) {
    return static_cast<double>(bin) / kBinsPerDb + kLowestBinDb;
}

/// The level at which the counts from one end first exceed `percent` of `total`.
double CalculatePercentile(const Histogram& histogram, double total, double percent, Direction direction) {
    // Truncation makes small totals strict: 0.5 percent of 50 counts gives 0, so the first
    // occupied bin is the answer, while 1 percent of 5000 needs the 51st count.
    const double threshold = std::trunc(total * percent / 100);
    double counted = 0;
    for (int step = 0; step < kBins; ++step) {
        const int bin = direction == Direction::kFromTop ? kBins - 1 - step : step;
        counted += histogram[bin];
        if (counted > threshold) return LevelOf(bin);
    }
    return LevelOf(kBins);
}

/// A sinc under a four-term Blackman-Harris window.
std::array<double, 2 * kKernelReach + 1> MakeInterpolationKernel() {
    using std::numbers::pi;
    std::array<double, 2 * kKernelReach + 1> kernel;
    for (int k = 0; k <= 2 * kKernelReach; ++k) {
        const double angle = pi * (2 * kKernelReach - k) / kKernelReach;
        // The sinc is taken at whole multiples of pi, where apart from rounding it is 0 except at
        // the centre, so the result stays close to the bin's own count.
        kernel[k] = BlackmanHarrisAt(angle) * Sinc((k - kKernelReach) * pi);
    }
    return kernel;
}

/// The interpolated count at a bin that is at least kKernelReach from both ends.
double GetHistoInterp(const Histogram& histogram, int bin) {
    static const auto kKernel = MakeInterpolationKernel();
    return std::inner_product(kKernel.begin(), kKernel.end(), histogram.begin() + (bin - kKernelReach), 0.0);
}

struct Centre {
    double modeDb;
    double meanDb;  ///< Of the levels rounded down to whole decibels.
};

Centre FindCentre(const Histogram& histogram) {
    int modeBin = 0;
    double greatestProminence = -1000;
    double levelSum = 0;
    double countSum = 0;
    // The scan stops short of both ends so that the kernel stays inside the histogram. It runs
    // downwards, and the strict comparison below lets the louder of two equally prominent bins
    // win.
    for (int bin = kBins - 1 - kKernelReach; bin >= kKernelReach; --bin) {
        const double count = GetHistoInterp(histogram, bin);
        // The weight grows by a factor of 1.2 per decibel, about 6.2 over 10 dB, so 17 counts at
        // -20 dB outdo 100 at -30 dB.
        const double prominence = count == 0 ? 0 : std::pow(kProminencePerDb, LevelOf(bin)) * count;
        if (prominence > greatestProminence) {
            greatestProminence = prominence;
            modeBin = bin;
        }
        // The integer division is deliberate in effect: bin 2019 stands for -79.05 dB but enters
        // the mean as -80.
        levelSum += (bin / kBinsPerDb + kLowestBinDb) * count;
        countSum += count;
    }
    return {LevelOf(modeBin), levelSum / countSum};
}

}  // namespace

void CountLevel(Histogram& histogram, double levelDb) {
    const double position = BinPosition(levelDb);
    // The cast truncates towards zero, so positions between -1 and 0 also land in bin 0; -180.02
    // dB, at -0.4, is one. The test comes first because a position outside the histogram must not
    // become an index.
    if (position > -1 && position < kBins) histogram[static_cast<int>(position)] += 1;
}

HistogramSummary Summarize(const Histogram& histogram) {
    const double total = std::accumulate(histogram.begin(), histogram.end(), 0.0);
    if (total == 0) return {};
    const double topDb = CalculatePercentile(histogram, total, kRangeTopPercent, Direction::kFromTop);
    const double bottomDb =
        CalculatePercentile(histogram, total, kRangeBottomPercent, Direction::kFromBottom);
    const double loudDb = CalculatePercentile(histogram, total, kLoudPercent, Direction::kFromTop);
    const Centre centre = FindCentre(histogram);
    return {
        .rangeDb = topDb - bottomDb,
        .modeDb = centre.modeDb,
        .levelDb = kMeanAndLoudWeight * (centre.meanDb + loudDb) + kModeWeight * centre.modeDb,
    };
}

}  // namespace dsp::detail
