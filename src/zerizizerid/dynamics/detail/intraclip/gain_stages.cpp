/*
 * Runs a slice through a noise gate, a loudness leveller, and a compressor with a look-ahead
 * limiter. Each stage computes one gain per frame in its own curve buffer, multiplies the samples
 * by it, and copies the curve to the display channel if that is selected. The gains are smoothed
 * recursively, so slices must arrive in stream order, and each stage measures what the one before
 * it left.
 */
#include <zerizizerid/dynamics/detail/intraclip/gain_stages.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/decibels.h>

#include <algorithm>
#include <numbers>
#include <utility>

namespace dsp::intraclip {
namespace {

using utility::Clamped;

/// Replaces each value by the gain that `next` gives for it, or by 1 when the stage is off.
template <class Next>
std::span<const float> Gains(std::span<float> values, const IntraClipParam& params,
                             IntraClipParam::Switch stage, Next next) {
    // `next` advances the stage's smoothing state, so it has to run exactly once per frame, in
    // order. While a stage is off, that state stands still.
    if ((params.switches & stage) != 0)
        for (float& value : values) value = next(value);
    else
        std::ranges::fill(values, 1.0f);
    return values;
}

void Show(std::span<const float> curve, std::span<float> display, float scale = 1) {
    kivaccelerate::utility::MulConstant(display.size(), curve.data(), display.data(), scale);
}

/// A cut deepens to a quarter of `rangeDb` half way down that range, and is gone again at its end.
float SoftenedDb(float gainDb, float rangeDb) {
    // With a range of 12 dB, a cut of 6 dB becomes 6 / 12 * 6 - 12 + 6 = -3 dB. A range of 0 or
    // less never reaches the division, as every negative gain then returns 0.
    if (gainDb >= 0) return gainDb;
    if (gainDb < -rangeDb) return 0;
    return (gainDb + rangeDb) / rangeDb * (gainDb + rangeDb) - rangeDb - gainDb;
}

}  // namespace

FloorGate::FloorGate(const IntraClipParam& params, const StreamFormat& format)
    : params_(params),
      opening_(params.gateOpenMs, format.sampleRate),
      closing_(params.gateCloseMs, format.sampleRate),
      holdFrames_(format.FramesIn(params.gateHoldMs)),
      curve_(format.blockSize) {}

void FloorGate::Start() {
    gain_ = 1;
    holdLeft_ = 0;
}

void FloorGate::Process(float floorDb, Slice& slice) {
    const float thresholdDb = floorDb + params_.gateMargin;
    const auto gains = Gains(slice.LevelsDb(curve_), params_, IntraClipParam::kGate,
                             [&](float levelDb) { return NextGain(levelDb, thresholdDb); });
    slice.Scale(gains);
    Show(gains, slice.DisplayOf(IntraClipParam::kGateGain));
    const std::span floor = slice.DisplayOf(IntraClipParam::kFloor);
    // Maps `floorMin` to 0 and 0 dB to 1: with a minimum of -80, a floor of -60 shows as 0.25.
    std::ranges::fill(floor, (floorDb - params_.floorMin) / -params_.floorMin);
    HoldShown(floor);
}

float FloorGate::NextGain(float levelDb, float thresholdDb) {
    // Each frame at or above the threshold rearms the hold, and during the hold the gain goes on
    // opening.
    if (levelDb >= thresholdDb) {
        holdLeft_ = holdFrames_;
    } else if (holdLeft_ > 0) {
        --holdLeft_;
    } else {
        // A ratio of 2 turns a level 10 dB below the threshold into a target of -10 dB.
        const float targetDb = std::max(kSilenceDb, (thresholdDb - levelDb) * (1 - params_.gateRatio));
        return gain_ = closing_.Toward(HeldGain(FastDbToGain(targetDb)), gain_);
    }
    return gain_ = opening_.Toward(1, gain_);
}

Leveler::Leveler(const IntraClipParam& params, const StreamFormat& format)
    : params_(params),
      falling_(params.gainFallMs, format.sampleRate),
      rising_(params.gainRiseMs, format.sampleRate),
      curve_(format.blockSize) {}

void Leveler::Process(Slice& slice, std::int32_t position, const Segment& current, const Segment& next) {
    // Wrapping the difference keeps the distance right when positions pass 2^31 between the two
    // segments.
    const std::int32_t distance = Wrap(std::int64_t{next.position} - current.position);
    const float slope = distance == 0 ? 0 : (next.loudness - current.loudness) / static_cast<float>(distance);
    // From -30 dB at position 1000 to -20 dB at 2000 the slope is 0.01 dB per frame, so a slice at
    // 1500 starts from -25 dB.
    float loudnessDb =
        current.loudness + static_cast<float>(Wrap(std::int64_t{position} - current.position)) * slope;
    const float boostLimitDb = BoostLimitDb(current);

    const auto gains =
        Gains(std::span{curve_}.first(slice.Frames()), params_, IntraClipParam::kLeveler,
              [&](float) { return NextGain(std::exchange(loudnessDb, loudnessDb + slope), boostLimitDb); });
    meter_ = std::max(meter_, kivaccelerate::utility::Max(gains.size(), gains.data()));
    slice.Scale(gains);

    const float fullScaleDb = params_.baseBoost + params_.boostOffset;
    const std::span shown = slice.DisplayOf(IntraClipParam::kLevelerGain);
    Show(gains, shown, 1 / FastDbToGain(fullScaleDb));
    HoldShown(shown);
    const std::span limit = slice.DisplayOf(IntraClipParam::kBoostLimit);
    std::ranges::fill(limit, boostLimitDb / fullScaleDb);
    HoldShown(limit);
}

float Leveler::ReadMeter() {
    const float gain = std::exchange(meter_, 0.0f);
    if (gain == 0) return 0;
    const float rangeDb = params_.boostOffset + params_.floorHigh - params_.floorLow;
    return Clamped(GainToDb(gain) * 100 / rangeDb - params_.targetLevel, 0, 100);
}

/// Quiet peaks may be raised further, by as much as the noise floor leaves room for.
float Leveler::BoostLimitDb(const Segment& segment) const {
    // Nested this way, the upper bound wins if the bounds are reversed, a case that std::clamp
    // leaves undefined.
    const float floorDb = std::min(params_.floorHigh, std::max(params_.floorLow, segment.floor));
    const float peakDb = std::min(params_.peakHigh, std::max(params_.peakLow, segment.peak));
    // Peaks at `peakHigh` get `baseBoost` alone. With a base of 10, peak bounds of -10 and -30, a
    // peak of -20, a floor of -50 and an offset of 30, the limit is 10 + 10 * 20 / 20 = 20 dB.
    return params_.baseBoost + (params_.peakHigh - peakDb) * (-floorDb - params_.boostOffset) /
                                   (params_.peakHigh - params_.peakLow);
}

float Leveler::NextGain(float loudnessDb, float boostLimitDb) {
    // A loudness of -30 dB and a target of -20 ask for 10 dB; a loudness of -14 asks for -6, a cut
    // that is then softened.
    const float wantedDb = std::min(boostLimitDb, std::abs(loudnessDb) + params_.targetLevel);
    const float target = HeldGain(FastDbToGain(SoftenedDb(wantedDb, boostLimitDb + params_.cutRange)));
    return gain_ = (gain_ >= target ? falling_ : rising_).Toward(target, gain_);
}

// `state_` and `delay_` are built from `ceiling_` and `lookAheadFrames_`, so those two must stay
// declared before them.
PeakLimiter::PeakLimiter(const IntraClipParam& params, const StreamFormat& format)
    : params_(params),
      compressorAttack_(params.compAttackMs, format.sampleRate),
      compressorRelease_(params.compReleaseMs, format.sampleRate),
      limiterAttack_(params.lookAheadMs, format.sampleRate),
      limiterRelease_(params.limitReleaseMs, format.sampleRate),
      lookAheadFrames_(std::max(format.FramesIn(params.lookAheadMs), 0)),
      ceiling_(std::pow(10.0f, params.ceilingDb / 20)),
      state_{.heldPeak = ceiling_},
      delay_(format.numChannels, lookAheadFrames_, format.blockSize),
      curve_(format.blockSize) {}

void PeakLimiter::Start() {
    // The held peak has to start at the ceiling; from the default of 0, any sound at all would
    // trigger the limiter.
    state_ = {.heldPeak = ceiling_};
    delay_.Clear();
}

void PeakLimiter::Process(Slice& slice) {
    const auto compressing = Gains(slice.LevelsDb(curve_), params_, IntraClipParam::kCompressor,
                                   [this](float levelDb) { return NextCompressorGain(levelDb); });
    slice.Scale(compressing);
    // Has to come before the next Gains() call, which overwrites the same buffer.
    Show(compressing, slice.DisplayOf(IntraClipParam::kCompressorGain));

    const auto limiting = Gains(slice.Levels(curve_), params_, IntraClipParam::kLimiter,
                                [this](float level) { return NextLimiterGain(level); });
    // The gains come from the newest samples but are applied to those `lookAheadFrames_` older, so
    // the gain starts to fall before a peak comes out. The delay runs even with the limiter off,
    // which keeps the latency constant.
    delay_.Write(slice.Channels(), slice.Frames());
    delay_.Read(lookAheadFrames_, slice.Channels(), slice.Frames());
    slice.Replaced();
    slice.Scale(limiting);
    Show(limiting, slice.DisplayOf(IntraClipParam::kLimiterGain));
}

float PeakLimiter::NextCompressorGain(float levelDb) {
    float& gain = state_.compressorGain;
    if (levelDb < params_.compThreshold) return gain = compressorRelease_.Toward(1, gain);
    // With a threshold of -10 dB and a ratio of 4, a level of -2 gives -8 * 0.75 = -6 dB.
    const float targetDb = (params_.compThreshold - levelDb) * (1 - 1 / params_.compRatio);
    return gain = compressorAttack_.Toward(HeldGain(FastDbToGain(targetDb)), gain);
}

float PeakLimiter::NextLimiterGain(float level) {
    // The gain aims below the ceiling, since it has only the look-ahead in which to get there.
    constexpr float kAimBelowCeiling = std::numbers::ln2_v<float>;
    if (level > state_.heldPeak) {
        // With a ceiling of 1, a peak of 2 sets a target of about 0.35.
        state_.limiterTarget = kAimBelowCeiling * ceiling_ / level;
        state_.holdLeft = lookAheadFrames_;
        state_.heldPeak = level;
    }
    float& gain = state_.limiterGain;
    if (state_.holdLeft == 0) return gain = limiterRelease_.Toward(1, gain);
    // On the last held frame the reference drops back to the ceiling, so that the next level above
    // it starts a new hold.
    if (--state_.holdLeft == 0) state_.heldPeak = ceiling_;
    return gain = limiterAttack_.Toward(state_.limiterTarget, gain);
}

}  // namespace dsp::intraclip
