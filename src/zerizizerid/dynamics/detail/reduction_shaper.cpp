/*
 * Shapes a level map into a smooth gain reduction curve. Process() first spreads each peak over
 * its neighbours, then runs an exponential release into release_, which the activity-driven stage
 * reads to lift the envelope, and last smooths the envelope with the kernel. So the stages must
 * run in this order. The envelope is computed half a kernel past the block because the smoother is
 * centred, while the state kept for the next call is that of the block's last frame.
 */
#include <zerizizerid/dynamics/detail/reduction_shaper.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/dynamics/detail/limiter_math.h>
#include <zerizizerid/utils/clamp.h>

#include <numbers>
#include <numeric>

namespace dsp::detail {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kLeastPdrBehavior = 0.04f;
constexpr float kFullBehavior =
    0.3f;  // From here on the kernel has its full width and the release full depth.
constexpr float kVariationSeconds = 0.014f;

// Doubles with the rate so that the kernel lasts about as long at each: 32 frames at 48 kHz, 64 at
// 96 kHz and 128 at 192 kHz are all 0.67 ms.
std::size_t HalfKernelFor(int sampleRate) {
    if (sampleRate > 130000) return 128;
    if (sampleRate > 50000) return 64;
    if (sampleRate >= 25000) return 32;
    return sampleRate >= 17000 ? 16 : 8;
}

/// Odd, and growing with the behaviour to the power of 1.5.
std::size_t KernelWidth(float behavior, std::size_t length) {
    // This is kFullBehavior to the power of 1.5, so the width meets the full length without a
    // jump. At a behaviour of 0.15 and a length of 65 the product is 22.98, which gives a width of
    // 23.
    constexpr float kFullGrowth = 0.16431677f;
    if (behavior >= kFullBehavior) return length;
    return RoundHalfAway<unsigned>(behavior * std::sqrt(behavior) / kFullGrowth *
                                   static_cast<float>(length)) |
           1;
}

/// The step grows with the rate, so the release is four times as fast at twice the rate. It is part of the
/// sound.
float ReleaseFactor(float behavior, float sampleRate) {
    return 1 - sampleRate / 44100 * 0.1f / (35 * std::exp(2 * StretchedCharacter(behavior)));
}

/// Tracks how restless the level map is, and the power of its release.
class ActivityFollower {
public:
    ActivityFollower(float behavior, float sampleRate) {
        constexpr float kFastPowerOnset = 0.7f;
        const float stretched = StretchedCharacter(behavior);
        const float excess = std::max(stretched - kFastPowerOnset, 0.0f);
        sensitivity_ = std::exp(2 * stretched);
        base_ = BaseActivity(stretched);
        // The divisor is kFullBehavior squared, so the depth arrives at 1 without a jump.
        depth_ = behavior < kFullBehavior ? behavior * behavior / 0.09f : 1;
        pace_ = 44.100002f / sampleRate;
        // The cap at 1 keeps NextPower() a blend of old and new. Up to kFastPowerOnset only the
        // pace counts, about 0.001 at 44.1 kHz.
        powerCoefficient_ = std::min(1.0f, pace_ + excess * excess);
    }

    float NextActivity(float activity, float variationDb) const {
        constexpr float kFullVariationDb = 55;
        constexpr float kRiseStep = 0.3f;
        constexpr float kFallStep = 2;
        const float drive = std::min(1.0f, variationDb * sensitivity_ / kFullVariationDb + base_);
        // One step of a one-pole filter towards drive * depth_, kept as a difference so that rises
        // and falls can be scaled apart. At 44.1 kHz a rise covers about 0.0003 of the distance
        // per frame and a fall 0.002.
        const float gap = SnapToZero(drive * depth_ * pace_ + (1 - pace_) * activity) - activity;
        // The clamp is needed: if the filtered value snaps to zero, the doubled fall step would
        // land at minus the old activity.
        return utility::Clamped(activity + gap * (gap > 0 ? kRiseStep : kFallStep), 0, 1);
    }

    float NextPower(float power, float release) const {
        return SnapToZero(powerCoefficient_ * (release * release) + (1 - powerCoefficient_) * power);
    }

private:
    float sensitivity_;
    float base_;
    float depth_;
    float pace_;
    float powerCoefficient_;
};

}  // namespace

void ReductionShaper::SetMode(int sampleRate, int maxBlockSize, int finalFrames) {
    const std::size_t half = HalfKernelFor(sampleRate);
    sampleRate_ = static_cast<float>(sampleRate);
    kernel_.resize(2 * half + 1);
    BuildKernel();
    spreadPeaks_.SetTailMode(maxBlockSize, finalFrames, true);
    release_.resize(static_cast<std::size_t>(maxBlockSize) + half);
    envelope_.SetTailMode(maxBlockSize + static_cast<int>(half), static_cast<int>(half), true);
}

void ReductionShaper::SetBehavior(float behavior) {
    behavior_ = behavior;
    // Before SetMode() the kernel is empty and has no centre to write to. SetMode() builds it from
    // the stored behaviour.
    if (!kernel_.empty()) BuildKernel();
}

void ReductionShaper::BuildKernel() {
    const std::size_t width = KernelWidth(behavior_, kernel_.size());
    spread_ = width / 2;
    std::ranges::fill(kernel_, 0.0f);
    for (std::size_t i = HalfKernel() - spread_; i <= HalfKernel() + spread_; ++i) {
        const float fromCentre = static_cast<float>(i) - static_cast<float>(HalfKernel());
        // Runs from 1 / width to 2 - 1 / width, so no weight within the spread is zero. The width
        // is odd, which puts the largest weight on the centre.
        const float halfTurns = 2 * fromCentre / static_cast<float>(width) + 1;
        kernel_[i] = static_cast<float>(1 - std::cos(std::numbers::pi * halfTurns));
    }
    // Weights that sum to 1 let a constant envelope through unchanged, whatever the width.
    const double sum = std::accumulate(kernel_.begin(), kernel_.end(), 0.0);
    for (float& weight : kernel_) weight = static_cast<float>(weight / sum);
}

void ReductionShaper::Reset() {
    state_ = {};
    spreadPeaks_.Reset();
    envelope_.Reset();
}

void ReductionShaper::Process(std::span<const float> map, std::span<float> curve) {
    const std::size_t frames = curve.size();
    // A kernel of width 1 has a single weight of 1, so there is nothing to spread or smooth. The
    // release state and the tails stay as they were.
    if (spread_ == 0) return vec::Copy(frames, map.data(), curve.data());

    const std::span envelope = envelope_.GetSamples().subspan(HalfKernel(), frames + HalfKernel());
    ApplyShortEnvelope(map, frames, envelope);
    ApplyLongReleases(map, frames);
    if (behavior_ > kLeastPdrBehavior) ApplyPDRReleases2(map, frames, envelope);
    FilterEnv(curve);
}

/// The largest map value within the spread on either side. A value need not be spread towards a larger
/// neighbour, which covers that side itself.
void ReductionShaper::ApplyShortEnvelope(std::span<const float> map, std::size_t frames,
                                         std::span<float> envelope) {
    float* peaks = spreadPeaks_.GetPointer();
    const std::size_t first = spreadPeaks_.GetTailSize();
    const std::size_t last = first + frames - 1;
    vec::Zero(frames, peaks + first);
    // Starts before the new frames because a peak there could not reach past the end of the
    // previous block. With a spread of 1, the map 0 5 3 gives 5 5 5: the 5 covers both sides, and
    // the 3 need not spread back.
    for (std::size_t i = first - spread_; i <= last; ++i)
        if (map[i] != 0 && (i == last || map[i] >= map[i + 1]))
            vec::Threshold_LT_InPlace(std::min(spread_, last - i) + 1, peaks + i, map[i]);
    for (std::size_t i = first; i <= last; ++i)
        if (map[i] != 0 && (i == first || map[i] >= map[i - 1]))
            vec::Threshold_LT_InPlace(spread_ + 1, peaks + i - spread_, map[i]);

    // The copy reads HalfKernel() frames past the block, while the next call can still raise the
    // last spread_ frames written. The tail must therefore be at least HalfKernel() + spread_
    // frames long for these values to be final.
    vec::Copy(envelope.size(), peaks, envelope.data());
    spreadPeaks_.AddTotal(static_cast<unsigned>(frames));
    spreadPeaks_.Shift(static_cast<int>(frames));
}

/// Both releases run half a kernel past the block, for the smoother, and resume from the block's end.
void ReductionShaper::ApplyLongReleases(std::span<const float> map, std::size_t frames) {
    ReleaseExponentially(map.first(frames + HalfKernel()), ReleaseFactor(behavior_, sampleRate_),
                         state_.release, release_.data());
    // The frames after this one are computed again by the next call, so their release must not be
    // carried over.
    state_.release = release_[frames - 1];
}

void ReductionShaper::ApplyPDRReleases2(std::span<const float> map, std::size_t frames,
                                        std::span<float> envelope) {
    const ActivityFollower follower(behavior_, sampleRate_);
    const auto window = static_cast<std::size_t>(kVariationSeconds * sampleRate_);
    const auto stepAfter = [&](std::size_t i) { return double{std::abs(map[i + 1] - map[i])}; };
    double variationDb = 0;
    // The first sum is taken afresh in each call, so rounding errors of the running sum do not
    // pile up over blocks. The map must reach window + HalfKernel() frames past the block, which
    // is 617 + 32 at 44.1 kHz.
    for (std::size_t i = 0; i < window; ++i) variationDb += stepAfter(i);

    ReleaseState state = state_;
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        if (i > 0) variationDb += stepAfter(i - 1 + window) - stepAfter(i - 1);
        state.activity = follower.NextActivity(state.activity, static_cast<float>(variationDb));
        state.power = follower.NextPower(state.power, release_[i]);
        // The maximum can only lift the envelope, so the spread peaks stay covered. The square
        // root turns the averaged square back into a level.
        envelope[i] = std::max(state.activity * std::sqrt(state.power), envelope[i]);
        if (i == frames - 1) state_ = state;
    }
}

void ReductionShaper::FilterEnv(std::span<float> curve) {
    // The dot product starts half a kernel before the block, so the centre weight falls on the
    // frame being written and the curve is not late.
    vec::SlidingDotProduct(curve.size(), envelope_.GetPointer(), kernel_.size(), kernel_.data(),
                           curve.data());
    envelope_.AddTotal(static_cast<unsigned>(curve.size()));
    envelope_.Shift(static_cast<int>(curve.size()));
}

}  // namespace dsp::detail
