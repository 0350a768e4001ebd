#pragma once

#include <span>
#include <vector>

namespace dsp::nosilence {

/// The level follower of both silence analysers: a weighting filter, a rectified envelope, and attack and
/// release in decibels. Channel 0 alone holds its level after a rise. A NaN, an infinity or a sample beyond
/// 2^20 in magnitude counts as 0.
class LevelDetector {
public:
    /// Added to a level, which is in dB of 32768, this gives the scale of the thresholds.
    static constexpr double kFullScaleOffsetDb = 90.3089987;

    /// The opening frames whose peak gives the starting level.
    static constexpr int kPrimingFrames = 36;

    /// A run that keeps the levels of one call on the stack and in cache.
    static constexpr int kChunkFrames = 512;

    /// A detector with the analysers' time constants.
    static LevelDetector ForAnalysis(float sampleRate, int channels);

    void Init(double attackMs, double releaseMs, double holdMs, int rate, int channels, bool filterOn);

    int Channels() const { return static_cast<int>(channels_.size()); }

    /// Starts a channel's level at the peak of `samples`, so that the opening of a clip is no onset.
    void Prime(int channel, std::span<const float> samples);

    /// Prime() with the peak that the first kPrimingFrames have after the weighting filter.
    void PrimeWeighted(int channel, std::span<const float> samples);

    /// Follows a channel through `samples`, and writes its level after each of them.
    void GetLevel(int channel, std::span<const float> samples, double* levelsDb);

private:
    /// A first-order high-pass that keeps rumble and offset from counting as sound.
    struct WeightingFilter {
        double Process(double x);
        double state = 0;
    };

    struct Channel {
        WeightingFilter filter;
        double envelope = 0;
        double levelDb = -96;
    };

    void FollowEnvelope(Channel& channel, std::span<const float> samples, double* envelope) const;
    void ApplyBallistics(Channel& channel, std::span<double> levelsDb) const;
    void ApplyBallisticsWithHold(Channel& channel, std::span<double> levelsDb);

    double release_ = 0;
    double attack_ = 0;
    double hold_ = 0;  ///< The release of channel 0: 1 after a rise, sinking back to `release_`.
    double holdStep_ = 0;
    bool filterOn_ = true;
    std::vector<Channel> channels_;
};

}  // namespace dsp::nosilence
