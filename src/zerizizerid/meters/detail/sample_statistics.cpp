/*
 * Updates the per-sample figures of a statistics record: bits used, clipping and extremes. Each
 * tracking function folds one sample into the record, and FinalizeSamplePeak() then derives the
 * peak from the extremes that TrackExtremes() left there.
 */
#include <zerizizerid/meters/detail/sample_statistics.h>

#include <zerizizerid/meters/detail/level_histogram.h>
#include <zerizizerid/utils/decibels.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dsp::detail {
namespace {

constexpr double kSmallestSample = 1e-34;
constexpr double kLargestSample = 1e34;
constexpr double kTopOf8Bits = 32512;
constexpr double kTopOf16Bits = 32767;
constexpr int kMostBits = 32;

}  // namespace

double LimitSample(double sample) {
    return std::abs(sample) < kSmallestSample ? 0 : std::clamp(sample, -kLargestSample, kLargestSample);
}

void TrackBitsUsed(double sample, StatData& results) {
    // Nothing can raise the figure beyond 32, so the work stops there.
    if (results.bitsUsed == kMostBits || sample == 0) return;

    // A float too large for the cast has nothing in its low bits anyway.
    const double steps = std::abs(sample) * (0x1p31 / kFullScale);
    const auto lowBits = steps < 0x1p63 ? static_cast<std::uint32_t>(static_cast<std::int64_t>(steps)) : 0u;
    // The lowest set bit decides: half of full scale is 2^30 steps, with 30 trailing zeros, and so
    // uses 2 bits. Low bits that are all 0 would give 0, which the 1 in the list prevents for a
    // sample that is not zero.
    results.bitsUsed = std::max({results.bitsUsed, 1, kMostBits - std::countr_zero(lowBits)});
}

void TrackClipping(double sample, long long position, int bitsPerSample, StatData& results) {
    const bool clipped = sample <= -kFullScale || sample >= (bitsPerSample == 8 ? kTopOf8Bits : kTopOf16Bits);
    if (!clipped) return;
    if (results.clippedSamples < std::numeric_limits<std::int32_t>::max()) ++results.clippedSamples;
    if (results.firstClipPosition < 0) results.firstClipPosition = position;
    // Offsets count from the first clip, so clips at 100 and 130 are stored as 0 and 30.
    results.clipOffsets.push_back(position - results.firstClipPosition);
}

void TrackExtremes(double sample, long long position, StatData& results) {
    // Comparing in the precision that is stored keeps a sample that rounds to the current extreme
    // from moving its position.
    const auto value = static_cast<float>(sample);
    if (value < results.minSample) {
        results.minSample = value;
        results.minSamplePosition = position;
    }
    if (value > results.maxSample) {
        results.maxSample = value;
        results.maxSamplePosition = position;
    }
}

void FinalizeSamplePeak(StatData& results) {
    const bool negative = std::abs(results.minSample) > std::abs(results.maxSample);
    const double peak = std::abs(negative ? results.minSample : results.maxSample);
    // A minimum still above the maximum means that no sample has been tracked.
    const bool measured = results.minSample <= results.maxSample;
    results.peakDb = measured ? GainToDb(peak / kFullScale, kFloorLevelDb) : kFloorLevelDb;
    results.peakPosition = negative ? results.minSamplePosition : results.maxSamplePosition;
}

}  // namespace dsp::detail
