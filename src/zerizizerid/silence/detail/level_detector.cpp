/*
 * Turns samples into one level in dB per sample. GetLevel() runs its stages in the caller's output
 * array: an optional weighting filter with a short envelope, the logarithm, then separate speeds
 * for rise and fall. Each channel's state carries over between calls, so a stream has to be passed
 * in order. Init() comes first, since it makes the channels; priming can then seed a level. Only
 * channel 0 uses the hold, which is one value for the whole detector.
 */
#include <zerizizerid/silence/detail/level_detector.h>

#include <kivaccelerate/transcendental.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp::nosilence {
namespace {

namespace vec = kivaccelerate::utility;

constexpr double kEnvelopeCoefficient = 0.85;
constexpr double kCalibrationDb = 2.56;

/// The argument of a level's logarithm, which is never 0.
constexpr double Referenced(double envelope) {
    // Silence gives 1e-10 / 32768, which GetLevel() maps to about -287.7 dB; an envelope of 1 maps
    // to about -87.7 dB.
    constexpr double kEnvelopeFloor = 1e-10;
    constexpr double kReference = 32768;
    return (envelope + kEnvelopeFloor) / kReference;
}

/// The one-pole coefficient that covers 99 % of a step in `ms`.
double SettlingCoefficient(double ms, int rate) {
    // After ms * rate / 1000 samples, 0.01 of the step is left. 40 ms at 44100 Hz is 1764 samples
    // and gives about 0.9974.
    return std::pow(0.01, 1000 / (ms * rate));
}

}  // namespace

// A high-pass with fixed coefficients, so its corner moves with the sample rate. A constant input
// settles at about 0.004 of its size, while one at half the sample rate passes at a gain of 1.
double LevelDetector::WeightingFilter::Process(double x) {
    constexpr double kPole = 0.82500388582304;
    constexpr double kTap0 = 0.91285027895088;
    constexpr double kTap1 = -0.91215360687215;
    const double previous = state;
    state = x + kPole * previous;
    return kTap0 * state + kTap1 * previous;
}

LevelDetector LevelDetector::ForAnalysis(float sampleRate, int channels) {
    constexpr double kAttackMs = 0.5;
    constexpr double kReleaseMs = 40;
    constexpr double kHoldMs = 35;
    LevelDetector detector;
    detector.Init(kAttackMs, kReleaseMs, kHoldMs, SaturatingCast(sampleRate), channels, true);
    return detector;
}

void LevelDetector::Init(double attackMs, double releaseMs, double holdMs, int rate, int channels,
                         bool filterOn) {
    attack_ = SettlingCoefficient(attackMs, rate);
    hold_ = release_ = SettlingCoefficient(releaseMs, rate);
    // Takes hold_ from 1 down to release_ within `holdMs`: 1543.5 samples for 35 ms at 44100 Hz.
    holdStep_ = (1 - release_) / (holdMs * rate / 1000);
    filterOn_ = filterOn;
    channels_.assign(std::max(channels, 0), Channel{});
}

void LevelDetector::Prime(int channel, std::span<const float> samples) {
    float peak = 0;
    for (const float sample : samples) peak = std::max(peak, std::abs(detail::AdmitSample(sample)));
    channels_[channel].levelDb = GainToDb(Referenced(peak)) + kCalibrationDb;
    channels_[channel].filter = {};
    hold_ = release_;
}

void LevelDetector::PrimeWeighted(int channel, std::span<const float> samples) {
    std::array<float, kPrimingFrames> weighted{};
    WeightingFilter filter;
    for (std::size_t i = 0; i < std::min(samples.size(), weighted.size()); ++i)
        weighted[i] = static_cast<float>(filter.Process(detail::AdmitSample(samples[i])));
    // Passes the whole array: the zeros after a short input cannot raise the peak. Samples past
    // kPrimingFrames are ignored.
    Prime(channel, weighted);
}

void LevelDetector::GetLevel(int channel, std::span<const float> samples, double* levelsDb) {
    const std::span levels{levelsDb, samples.size()};
    FollowEnvelope(channels_[channel], samples, levelsDb);
    vec::Log10(levels.size(), levelsDb, levelsDb);
    for (double& level : levels) level = 20 * level + kCalibrationDb;
    if (channel == 0)
        ApplyBallisticsWithHold(channels_[channel], levels);
    else
        ApplyBallistics(channels_[channel], levels);
}

void LevelDetector::FollowEnvelope(Channel& channel, std::span<const float> samples, double* envelope) const {
    Channel state = channel;
    for (const float sample : samples) {
        const double x = detail::AdmitSample(sample);
        const double weighted = filterOn_ ? state.filter.Process(x) : x;
        state.envelope =
            kEnvelopeCoefficient * state.envelope + (1 - kEnvelopeCoefficient) * std::abs(weighted);
        *envelope++ = Referenced(state.envelope);
    }
    channel = state;
}

void LevelDetector::ApplyBallistics(Channel& channel, std::span<double> levelsDb) const {
    const double rise = 1 - attack_;
    const double fall = 1 - release_;
    double level = channel.levelDb;
    for (double& target : levelsDb) {
        // At 44100 Hz a 0.5 ms attack closes about 0.188 of the gap per sample, so from -60 dB
        // towards -40 dB the first step reaches about -56.2 dB.
        level += (target - level) * (target > level ? rise : fall);
        target = level;
    }
    channel.levelDb = level;
}

void LevelDetector::ApplyBallisticsWithHold(Channel& channel, std::span<double> levelsDb) {
    double level = channel.levelDb;
    double hold = hold_;
    for (double& target : levelsDb) {
        if (target > level) {
            level += (target - level) * (1 - attack_);
            hold = 1;
        } else {
            // Right after a rise `hold` is 1 and the level stands still. Each further sample
            // without a rise lowers it by one step, so a growing share of the gap is closed until
            // the plain release speed is reached.
            level += (target - level) * (1 - hold);
            if (hold > release_) hold -= holdStep_;
        }
        target = level;
    }
    channel.levelDb = level;
    hold_ = hold;
}

}  // namespace dsp::nosilence
