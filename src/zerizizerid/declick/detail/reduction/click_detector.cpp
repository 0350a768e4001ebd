/*
 * Compares each frame's power, bin by bin, with a running average, and treats a large mean ratio
 * as the start of a click. The click then runs on a countdown of frames, during which bins louder
 * than a stored reference are pulled towards it, less and less as the countdown proceeds.
 * Process() must smooth before it measures the jump, as the ratio is taken against an average that
 * already includes the current frame. Frames must arrive in order, since the averages and the
 * countdown carry over.
 */
#include <zerizizerid/declick/detail/reduction/click_detector.h>

#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/declick/detail/reduction/sizes.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>

namespace dsp::clickreduction {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kSmoothingSeconds = 0.03f;
constexpr float kBinWeight = 0.4f;
constexpr float kDivisorFloor = 1e-12f;
// After kBinWeight, this means power that averages over 10 times the smoothed power.
constexpr float kJumpThreshold = 4;
constexpr float kSecondsPerRootOfExcess = 0.02f;
constexpr float kLongestClickSeconds = 0.1f;
constexpr float kLowBandEndHz = 500;
constexpr float kHighBandStartHz = 2500;

/// The share of the excess power that each band lets through, as a click's progress goes from 0 to 1.
struct Release {
    // Higher bands recover sooner: at progress 0.5, low is 0.06, mid 0.32 and high 1.
    explicit Release(float progress)
        : low(FourthPower(progress)),
          mid(progress < 0.67f ? FourthPower(1.5f * progress) : 1),
          high(progress < 0.5f ? FourthPower(2 * progress) : 1) {}

    static float FourthPower(float x) { return (x * x) * (x * x); }

    float low, mid, high;
};

}  // namespace

ClickDetector::ClickDetector(float sampleRate, unsigned fftSize)
    : sampleRate_(sampleRate),
      hop_(static_cast<float>(fftSize / kHopsPerTransform)),
      smoothing_(AudioProcessor::TimeToIirA(kSmoothingSeconds, sampleRate / hop_)),
      lowBandEndBin_(kLowBandEndHz * static_cast<float>(fftSize) / sampleRate),
      highBandStartBin_(kHighBandStartHz * static_cast<float>(fftSize) / sampleRate),
      power_(fftSize / 2 + 1),
      jumps_(power_),
      history_{power_, power_, power_},
      reference_(power_) {}

void ClickDetector::Process(float* spectrum, const float* floors) {
    vec::PowerSpectrum(power_.size(), kivaccelerate::AsComplex(spectrum), power_.data());
    Smooth(floors);
    FollowClick(MeanJump());
    if (click_.active) Attenuate(spectrum);
}

void ClickDetector::Reset() {
    for (Powers& smoothed : history_) std::ranges::fill(smoothed, 0.0f);
    click_ = {};
}

void ClickDetector::Smooth(const float* floors) {
    const float* const previous = Smoothed().data();
    // The oldest buffer comes last, to be overwritten. `previous` stays valid only because the
    // vectors hand over their buffers when they move.
    std::rotate(history_.begin(), history_.begin() + 1, history_.end());
    float* const next = history_.back().data();
    const float smoothing = smoothing_;
    for (std::size_t bin = 0; bin < power_.size(); ++bin)
        next[bin] = previous[bin] + (power_[bin] - previous[bin]) * smoothing + floors[bin];
}

float ClickDetector::MeanJump() {
    const std::size_t bins = power_.size();
    vec::AddConstant(bins, Smoothed().data(), jumps_.data(), kDivisorFloor);
    vec::Div(bins, power_.data(), jumps_.data(), jumps_.data());
    return kBinWeight * vec::Sum(bins, jumps_.data()) / static_cast<float>(bins);
}

void ClickDetector::FollowClick(float jump) {
    if (!click_.active) {
        if (!(jump > kJumpThreshold)) return;
        // Taken from two frames back, so the jump itself has not yet raised it.
        reference_ = SmoothedBeforeJump();
        // At least 1, because Attenuate() divides by it.
        const unsigned duration = std::max(DurationOf(jump), 1u);
        click_ = {.active = true, .remaining = duration, .duration = duration};
    } else if (click_.remaining == 0) {
        // The frame before this one had progress 1 and passed unchanged. A jump in this frame is
        // not examined, so a new click can start on the next at the earliest.
        click_.active = false;
    } else {
        --click_.remaining;
        if (jump > kJumpThreshold) ExtendClick(jump);
    }
}

void ClickDetector::ExtendClick(float jump) {
    const float elapsed = 1 - static_cast<float>(click_.remaining) / static_cast<float>(click_.duration);
    // The later in the click, the further the reference moves: with 4 of 10 frames remaining, it
    // goes 0.6 of the way.
    for (std::size_t bin = 0; bin < reference_.size(); ++bin)
        reference_[bin] += (SmoothedBeforeJump()[bin] - reference_[bin]) * elapsed;

    const unsigned duration = DurationOf(jump);
    // A longer duration restarts the release from 0; otherwise the countdown goes on.
    if (duration > click_.remaining) click_.remaining = click_.duration = duration;
}

unsigned ClickDetector::DurationOf(float jump) const {
    const float seconds =
        std::min(kLongestClickSeconds, kSecondsPerRootOfExcess * std::sqrt(jump - kJumpThreshold));
    // At 48000 Hz with a hop of 64, a jump of 8 gives 0.04 s, or 30 frames. From a jump of 29 on,
    // the cap holds it at 75. The jump must not be below the threshold, or the root is NaN.
    return RoundHalfUp<unsigned>(seconds * sampleRate_ / hop_);
}

void ClickDetector::Attenuate(float* spectrum) const {
    const Release release(static_cast<float>(click_.duration - click_.remaining) /
                          static_cast<float>(click_.duration));
    for (std::size_t bin = 0; bin < power_.size(); ++bin) {
        const float power = power_[bin];
        const float target = reference_[bin];
        if (!(power > target)) continue;

        const auto place = static_cast<float>(bin);
        const float share = place < lowBandEndBin_      ? release.low
                            : place > highBandStartBin_ ? release.high
                                                        : release.mid;
        // The root turns a power ratio into an amplitude gain: power 100 with target 4 gives 0.2
        // at share 0, and 1 at share 1.
        const float gain = std::sqrt((target + share * (power - target)) / power);
        spectrum[2 * bin] *= gain;
        spectrum[2 * bin + 1] *= gain;
    }
}

}  // namespace dsp::clickreduction
