/*
 * Repairs a run by widening it to a region, checking that the block has room for it, and measuring
 * how far one sample explains the damage. That measure and the run's length choose between
 * predicting one sample, rebuilding the region, interpolating a few samples, and interpolating the
 * run with a way back. The block is changed in place, so each measurement has to come before the
 * write it guides.
 */
#include <zerizizerid/declick/detail/gap_interpolation.h>
#include <zerizizerid/declick/detail/run_repairer.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numeric>

namespace dsp::declick {
namespace {

constexpr double kLoneSampleDominance = 20;
constexpr double kNarrowDominance = 1.5;
constexpr double kTotalDominance = 100;
constexpr int kShortestLongRun = 8;
constexpr int kNarrowMargin = 2;
constexpr int kWideMargin = 3;
constexpr int kHarshnessFrameSize = 32;

// The longest run that can reach interpolation has 7 samples, and with the wider margin of 3 on
// both sides the gap is 13. InterpolateUnlessHarsher() keeps its backup in an array of
// kMaxGapLength, so larger margins or a higher run limit must still fit.
static_assert(kShortestLongRun - 1 + 2 * std::max(kNarrowMargin, kWideMargin) <= kMaxGapLength);

// An extension of 12 starts the region 5 samples before the run and ends it 9 after. Clipping
// keeps the ends within the block, but HasRoom() then turns down a region that touches either
// edge.
Run RegionAround(Run run, int extension, int blockLength) {
    const int lead = extension / 4;
    return {std::max(run.start - lead - 2, 0), std::min(run.end + extension - lead, blockLength)};
}

/// The adaptive size is the power of two that is between 2.6 and 5.2 times the region.
int FrameSizeFor(Run region, const RepairSettings& settings) {
    // Adding 0.8 before the floor rounds up once the size is about 1.15 times a power of two. A
    // region of 22 gives 69 and a frame of 64; a region of 24 gives 75 and a frame of 128.
    const double size = settings.adaptiveFrameSize
                            ? std::exp2(std::floor(std::log2(3.0 * (region.Length() + 1)) + 0.8))
                            : settings.repairFrameSize;
    return static_cast<int>(
        std::clamp<double>(size, LongRegionRepairer::kMinFrameSize, LongRegionRepairer::kMaxFrameSize));
}

// This is the one bounds check before a repair. FindCulprit() and Harshness() index around the run
// without any, so it applies even where no frame is used.
bool HasRoom(Run region, int frameSize, int blockLength) {
    return region.start > frameSize && region.end + frameSize + 1 < blockLength &&
           region.Length() <= LongRegionRepairer::kMaxRegionLength;
}

double Sum(std::span<const float> samples) {
    return std::accumulate(samples.begin(), samples.end(), 0.0);
}

double Squared(double value) {
    return value * value;
}

/// The straight line across a run. Each end is the average of three samples there and the mean of the whole.
class Trend {
public:
    Trend(std::span<const float> block, Run run) : origin_(run.start - 3) {
        const std::span around = block.subspan(run.start - 5, run.Length() + 7);
        const double mean = Sum(around) / static_cast<double>(around.size());
        level_ = (Sum(around.first(3)) + mean) / 4;
        // The divisor is the distance between the middles of the two outer groups of three
        // samples.
        slope_ = ((Sum(around.last(3)) + mean) / 4 - level_) / (run.Length() + 4);
    }

    double At(int index) const { return level_ + slope_ * (index - origin_); }

private:
    int origin_;
    double level_;
    double slope_;
};

/// The more one sample dominates, the fewer of its neighbours are given up.
Run NarrowGap(Run run, int culprit, double dominance) {
    // A dominance of 5 reaches 4 samples from the culprit, one of 19 just 1. The run's own margins
    // cap the reach when the dominance is low.
    const auto reach = static_cast<int>(kLoneSampleDominance / dominance);
    return {std::max(run.start - kNarrowMargin, culprit - reach),
            std::min(run.end + kNarrowMargin, culprit + reach)};
}

}  // namespace

RunRepairer::RunRepairer() : harshnessTransform_(kHarshnessFrameSize) {}

bool RunRepairer::Repair(std::span<float> block, Run run, const RepairSettings& settings,
                         std::span<const double> filterAutocorrelation) {
    assert(settings.regionExtension >= 0);
    const auto blockLength = static_cast<int>(block.size());
    const Run region = RegionAround(run, settings.regionExtension, blockLength);
    const int frameSize = FrameSizeFor(region, settings);
    if (!HasRoom(region, frameSize, blockLength)) return false;

    const auto [culprit, dominance] = FindCulprit(block, run);
    // The lone sample is tested first, so even a long run has one sample replaced if that explains
    // nearly everything. Interpolation is left with runs below kShortestLongRun, on which the size
    // of its gap depends.
    if (dominance > kLoneSampleDominance)
        block[culprit] = halfBand_.Predict(block, culprit, HalfBandPredictor::kLongTaps);
    else if (run.Length() >= kShortestLongRun)
        return longRegions_.RepairLongRegion(block, region, frameSize);
    else if (dominance > kNarrowDominance)
        InterpolateGap(block, NarrowGap(run, culprit, dominance), filterAutocorrelation);
    else
        InterpolateUnlessHarsher(block, run, filterAutocorrelation);
    // True also covers a run whose interpolation was undone.
    return true;
}

RunRepairer::Culprit RunRepairer::FindCulprit(std::span<const float> block, Run run) const {
    const Trend trend(block, run);
    double departure = 0;
    for (int i = run.start - 3; i <= run.end; ++i) departure += Squared(block[i] - trend.At(i));

    int culprit = run.start;
    double leastLeft = 1e20;
    for (int i = run.start - 2; i <= run.end; ++i) {
        const float replacement = halfBand_.Predict(block, i, HalfBandPredictor::kShortTaps);
        // This is the energy left if sample i alone were replaced. Departures of 1, 6 and 1 sum to
        // 38; a replacement of the 6 that lies on the line leaves 2, a dominance of 19.
        const double left = departure - Squared(block[i] - trend.At(i)) + Squared(replacement - trend.At(i));
        if (left < leastLeft) {
            leastLeft = left;
            culprit = i;
        }
    }
    return {culprit, leastLeft == 0 ? kTotalDominance : departure / leastLeft};
}

void RunRepairer::InterpolateUnlessHarsher(std::span<float> block, Run run,
                                           std::span<const double> filterAutocorrelation) {
    const Run gap{run.start - kWideMargin, run.end + kWideMargin};
    std::array<float, kMaxGapLength> original;
    std::copy_n(&block[gap.start], gap.Length(), original.begin());

    const int centre = (run.start + run.end) / 2;
    // Both measurements use the same 32 samples, and this one has to precede the interpolation,
    // which overwrites them. A tie keeps the interpolation.
    const double before = Harshness(block, centre);
    InterpolateGap(block, gap, filterAutocorrelation);
    if (Harshness(block, centre) > before) std::copy_n(original.begin(), gap.Length(), &block[gap.start]);
}

// The log spectrum around `centre`, summed with weights that rise with frequency.
double RunRepairer::Harshness(std::span<const float> block, int centre) {
    constexpr int kBins = kHarshnessFrameSize / 2;
    constexpr double kWeightOffset = 3;
    constexpr double kMagnitudeFloor = 1e-6;

    const std::span samples = block.subspan(centre - kHarshnessFrameSize / 2, kHarshnessFrameSize);
    const double mean = Sum(samples) / kHarshnessFrameSize;
    std::array<double, kHarshnessFrameSize> frame;
    std::ranges::transform(samples, frame.begin(), [mean](float sample) { return sample - mean; });
    harshnessTransform_.Analyze(frame.data());

    double harshness = 0;
    for (int bin = 0; bin < kBins; ++bin) {
        // The weights go from 3/19 at bin 0 to 18/19 at bin 15; the bin at half the sample rate is
        // left out. The floor in the next line keeps the logarithm of an empty bin finite.
        const double weight = (bin + kWeightOffset) / (kBins + kWeightOffset);
        harshness += weight * std::log(harshnessTransform_.Magnitudes()[bin] + kMagnitudeFloor);
    }
    return harshness;
}

}  // namespace dsp::declick
