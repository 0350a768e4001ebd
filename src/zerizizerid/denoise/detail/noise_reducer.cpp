/*
 * Attenuates the bins of a spectrum according to how far they stand above a stored noise print.
 * SetParameters() turns the print into two thresholds and a removal limit for each bin; until it
 * has found a print of the right size, Reduce() changes nothing. Reduce() takes one channel at a
 * time: it measures into `magnitude_`, which the channels share, smooths that over time if
 * `release_` is positive, and scales both parts of each bin by one gain. Smooth() therefore has to
 * follow Measure() of the same channel.
 */
#include <zerizizerid/denoise/detail/noise_reducer.h>

#include <zerizizerid/denoise/detail/print_window.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/finite_settings.h>

#include <algorithm>
#include <cmath>

namespace dsp::nonoise {
namespace {

constexpr int kSmoothingReach = 2;
// The weights of the five bins add up to 1: 0.4 + 2 * 0.2 + 2 * 0.1.
constexpr double kOwnWeight = 0.4;
constexpr double kNearWeight = 0.2;
constexpr double kFarWeight = 0.1;
constexpr double kRiseWeight = 0.93;
constexpr double kRiseRetention = 0.07;

/// Steady noise, whose minimum is close to its maximum, is removed more deeply.
constexpr double kSteadinessWeight = 5;

double BaseShare(double reductionDb) {
    constexpr double kDepthOfZeroDb = 100;
    constexpr double kLeastDepthDb = 1;
    // A setting of 20 dB gives a share of 0.9. Exactly 0 counts as 100 dB, and any other setting
    // below 1 dB, negative ones included, as 1 dB.
    return 1 - DbToGain(-std::max(reductionDb == 0 ? kDepthOfZeroDb : reductionDb, kLeastDepthDb));
}

/// Runs from the minimum at position 0 to the maximum at position 1.
double Threshold(double minimum, double rms, double maximum, double position) {
    const double linear = 2 * maximum + 2 * minimum - 4 * rms;
    const double quadratic = 4 * rms - maximum - 3 * minimum;
    return std::max(minimum + linear * position + quadratic * position * std::abs(position), 0.0);
}

}  // namespace

NOISEREDUCER::NOISEREDUCER(int fftSize, int channels)
    : size_(fftSize),
      magnitude_(fftSize / 2 + 1),
      channels_(channels, Channel{std::vector<NoiseBand>(magnitude_.size()),
                                  std::vector<double>(magnitude_.size() + 2 * kSmoothingReach)}) {}

void NOISEREDUCER::SetParameters(const NONOISE& record) {
    const bool hasPrint = size_ > 0 && record.fftSize == size_ && record.noisePrint;
    printedChannels_ = hasPrint ? std::min<int>(record.channels, std::ssize(channels_)) : 0;
    release_ = record.smoothingPercent / 100;
    for (int c = 0; c < printedChannels_; ++c) DeriveBands(record, c);
}

void NOISEREDUCER::DeriveBands(const NONOISE& record, int channel) {
    const double gain = DbToGain(record.gainDb);
    const double baseShare = BaseShare(record.reductionDb);
    for (int bin = 0; bin <= size_ / 2; ++bin) {
        const double minimum = record.binMin[channel][bin];
        const double rms = record.noisePrint[channel][bin];
        const double maximum = record.binMax[channel][bin];
        const double adjustment = bin > 0 && bin < size_ / 2 ? record.curveAdjust[bin] : 0;
        const double threshold = Threshold(minimum, rms, maximum, record.curveOffset + adjustment);
        // Raised further, a threshold would no longer be a finite float.
        const double factor =
            std::min(maximum != 0 ? gain * std::pow(rms / maximum, record.ratioExponent) : gain,
                     dsp::detail::kHighestGain);
        // With a base share of 0.9 and a minimum that is a tenth of the maximum, the limit becomes
        // 0.9 + 5 * 0.1 * 0.1 = 0.95. Testing the minimum also keeps a bin of zeros from dividing
        // 0 by 0.
        const double steadiness = minimum != 0 ? minimum / maximum : 0;
        // The factor widens the band to one side of the threshold only: below 1 it lowers `low`,
        // above 1 it raises `high`.
        channels_[channel].bands[bin] = {
            .low = threshold * std::min(factor, 1.0),
            .high = threshold * std::max(factor, 1.0),
            .largestShare = baseShare + kSteadinessWeight * steadiness * (1 - baseShare),
        };
    }
}

void NOISEREDUCER::Reduce(float** re, float** im) {
    for (int c = 0; c < printedChannels_; ++c) {
        Measure(re[c], im[c]);
        const std::span<const double> magnitude = release_ > 0 ? Smooth(channels_[c]) : magnitude_;
        for (std::size_t bin = 0; bin < magnitude.size(); ++bin) {
            const double gain = channels_[c].bands[bin].GainFor(magnitude[bin]);
            re[c][bin] = static_cast<float>(re[c][bin] * gain);
            im[c][bin] = static_cast<float>(im[c][bin] * gain);
        }
    }
    // Cleared only after the loop, so that each printed channel can start from its own first
    // magnitudes.
    firstFrame_ = false;
}

void NOISEREDUCER::Measure(const float* re, const float* im) {
    const double scale = PrintScale(size_);
    for (std::size_t bin = 0; bin < magnitude_.size(); ++bin)
        magnitude_[bin] = std::sqrt(double{re[bin]} * re[bin] + double{im[bin]} * im[bin]) * scale;
}

// In place on purpose: the neighbours below a bin are of this frame, those above it of the last.
std::span<const double> NOISEREDUCER::Smooth(Channel& channel) const {
    double* smoothed = channel.smoothStore.data() + kSmoothingReach;
    if (firstFrame_) {
        std::ranges::copy(magnitude_, smoothed);
    } else {
        // With a release of 0.8, a value of 10 falls toward an estimate of 5 only to 0.2 * 5 + 0.8
        // * 10 = 9. Toward an estimate of 20 it rises to 19.3, whatever the release.
        const double attack = 1 - release_;
        for (std::ptrdiff_t bin = 0; bin < std::ssize(magnitude_); ++bin) {
            const double estimate = kNearWeight * (smoothed[bin - 1] + smoothed[bin + 1]) +
                                    kFarWeight * (smoothed[bin - 2] + smoothed[bin + 2]) +
                                    kOwnWeight * magnitude_[bin];
            smoothed[bin] = estimate > smoothed[bin] ? kRiseRetention * smoothed[bin] + kRiseWeight * estimate
                                                     : attack * estimate + release_ * smoothed[bin];
        }
    }
    return {smoothed, magnitude_.size()};
}

double NOISEREDUCER::NoiseBand::GainFor(double magnitude) const {
    if (magnitude == 0) return 1;
    double noise = magnitude;
    // Testing `high` first also protects the division below: when both thresholds are equal, no
    // magnitude gets as far as that branch.
    if (magnitude >= high)
        noise = high;
    else if (magnitude >= low)
        noise += (magnitude - low) / (high - low) * (high - magnitude);
    // For a magnitude of 8 and a `high` of 2, a quarter is noise and the gain is 0.75. Below `low`
    // the whole bin is noise, and a limit of 0.9 leaves a gain of 0.1.
    return 1 - std::min(noise / magnitude, largestShare);
}

}  // namespace dsp::nonoise
