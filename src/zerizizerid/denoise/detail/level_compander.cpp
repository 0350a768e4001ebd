/*
 * Raises the loud parts of a stream ahead of other processing and takes the same gains out again
 * afterwards. CompressChannel() follows the envelope of the input and stores the untouched sample
 * and 1 / boost for each frame; Expand() looks both up by position, so it needs no envelope of its
 * own. The buffers hold `filled_` frames from `basePosition_` on, and expanded ones are dropped
 * only when a new block would not fit. BurstRepair compares the expanded output with the stored
 * input.
 */
#include <zerizizerid/denoise/detail/level_compander.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/decibels.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr double kAttackTimeMs = 2;
constexpr double kReleaseTimeMs = 30;
constexpr double kThresholdDb = -45;
constexpr double kSlope = 0.25;
// This is 1 / 11.25², so that the cubed excess comes back to itself at full scale: 45 * 0.25 =
// 11.25 dB there, but only 5.625³ * 0.0079 = 1.4 dB at -22.5 dB.
constexpr double kGainScale = 0.007901234567901235;

constexpr double kErrorRetention = 0.9975;
constexpr double kErrorWeight = 0.0025;
constexpr double kBurstRatio = 55;
constexpr int kBurstHoldFrames = 90;
constexpr int kRepairLeadFrames = 60;
constexpr int kUnrepairedFrames = 45;

/// For a decay of 60 dB in `timeMs`.
double Retention(double timeMs) {
    constexpr double kSamplePeriod = 1.0 / 44100;
    return std::pow(0.001, kSamplePeriod * 1000 / timeMs);
}

float BoostAt(double envelope) {
    const double excess = (dsp::GainToDb(envelope) - kThresholdDb) * kSlope;
    return excess > 0 ? static_cast<float>(dsp::DbToGain(excess * excess * excess * kGainScale)) : 1.0f;
}

/// Finds and repairs the bursts in one channel of one block.
struct BurstRepair {
    float* samples;
    int stride;
    const float* dry;

    double ErrorAt(int frame) const {
        const double difference = samples[frame * stride] - dry[frame];
        return difference * difference;
    }

    // The weight is a Hann curve that would reach 0 one frame before `first` and again at `end`,
    // so the repair joins the untouched samples without a step.
    void FadeToDry(int first, int end) const {
        constexpr float kPi = std::numbers::pi_v<float>;
        const auto length = static_cast<float>(end - first + 1);
        for (int frame = first; frame < end; ++frame) {
            const float weight =
                (std::cos(2 * kPi * static_cast<float>(frame - first + 1) / length + kPi) + 1) / 2;
            float& sample = samples[frame * stride];
            sample -= weight * (sample - dry[frame]);
        }
    }

    // Needs at least one frame. Nothing carries over to the next block, so a burst whose hold has
    // not run out by `count` stays as it is.
    void Run(int count) const {
        double meanError = ErrorAt(0);
        int burstStart = 0;
        int hold = 0;
        for (int frame = 0; frame < count; ++frame) {
            const double error = ErrorAt(frame);
            // The mean takes in the new error before the test, so a burst has to exceed about 64
            // times the earlier mean, which is 8 times in amplitude.
            meanError = kErrorRetention * meanError + kErrorWeight * error;
            if (error > kBurstRatio * meanError) {
                if (hold == 0) burstStart = frame;
                hold = kBurstHoldFrames;
            } else if (hold > 0 && --hold == 0) {
                // For a burst from frame 200 to 210, the hold runs out at 300, and frames 140 to
                // 299 are faded.
                const int first = burstStart - kRepairLeadFrames;
                if (first > kUnrepairedFrames) FadeToDry(first, frame);
            }
        }
    }
};

}  // namespace

CLevelCompander::CLevelCompander()
    : envelopeAttack_(Retention(kAttackTimeMs)), envelopeRelease_(Retention(kReleaseTimeMs)) {}

void CLevelCompander::FreeBuffers() {
    for (Channel& channel : state_) {
        channel.inverseGain = std::vector<float>();
        channel.dryCopy = std::vector<float>();
    }
}

int CLevelCompander::Compress(float* samples, int position, int count) {
    if (!enabled) return 0;
    if (!std::exchange(started_, true)) basePosition_ = expandEnd_ = position;
    // With 64000 frames stored from position 0 and 60000 of them expanded, a block of 4096 would
    // end at 68096; dropping the expanded ones puts it at offset 4000.
    if (position - basePosition_ + count > kCapacity) DiscardExpanded();
    const int offset = position - basePosition_;
    assert((channels == 1 || channels == 2) && offset >= 0 &&
           offset + count <= std::ssize(state_[0].dryCopy));

    const kivaccelerate::DenormalGuard guard;
    for (int c = 0; c < channels; ++c) CompressChannel(state_[c], samples + c, offset, count);
    filled_ += count;
    return count;
}

int CLevelCompander::Expand(float* samples, int position, int count, bool repair) {
    if (!enabled) return 0;
    if (applyGains && samples && count > 0) {
        const int offset = position - basePosition_;
        assert(offset >= 0 && offset + count <= filled_);

        const kivaccelerate::DenormalGuard guard;
        for (int c = 0; c < channels; ++c) {
            // Expansion comes first, because the dry copy has the level from before the boost.
            ExpandChannel(state_[c], samples + c, offset, count);
            if (repair) BurstRepair{samples + c, channels, state_[c].dryCopy.data() + offset}.Run(count);
        }
    }
    // Moves on even if no sample was touched, or skipped frames could never be discarded.
    expandEnd_ = position + count;
    return count;
}

void CLevelCompander::DiscardExpanded() {
    const int expanded = expandEnd_ - basePosition_;
    for (int c = 0; c < channels; ++c)
        for (std::vector<float>* buffer : {&state_[c].inverseGain, &state_[c].dryCopy})
            std::shift_left(buffer->begin(), buffer->begin() + filled_, expanded);
    basePosition_ += expanded;
    filled_ -= expanded;
}

void CLevelCompander::CompressChannel(Channel& channel, float* samples, int offset, int count) const {
    double& envelope = channel.envelope;
    for (int frame = 0; frame < count; ++frame) {
        float& sample = samples[frame * channels];
        const double size = std::abs(sample);
        // The release ignores the input and simply decays; once the envelope is below the sample's
        // size, the attack takes over again.
        envelope = size > envelope ? envelope * envelopeAttack_ + size * (1 - envelopeAttack_)
                                   : envelope * envelopeRelease_;
        const float boost = BoostAt(envelope);
        channel.dryCopy[offset + frame] = sample;
        channel.inverseGain[offset + frame] = 1 / boost;
        sample *= boost;
    }
}

void CLevelCompander::ExpandChannel(const Channel& channel, float* samples, int offset, int count) const {
    for (int frame = 0; frame < count; ++frame)
        samples[frame * channels] *= channel.inverseGain[offset + frame];
}
