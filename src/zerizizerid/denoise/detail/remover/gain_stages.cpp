/*
 * Holds the steps that lead from the levels of the bins to their gains. ReferenceEnvelope follows
 * the levels over time, FloorGain derives a lowest gain from what the tracker has learnt, and
 * TargetGain combines such a reference and floor with the noise profile. GainSmoother moves its
 * gains toward a target, at retentions that MeasureDeviation() prepares for the next Process(),
 * and OutputMapping reshapes gains for output. The spans returned by the first four view their own
 * arrays, which their next Process() overwrites.
 */
#include <zerizizerid/denoise/detail/remover/gain_stages.h>

#include <zerizizerid/denoise/detail/kernels/gain_curves.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <numbers>

namespace dsp::denoise {
namespace {

constexpr double kAttackMs = 10;
constexpr double kMinus60Db = 0.001;

constexpr double kClearNoiseRatio = 0.85;
// This is 1 / (1 - 0.85): times this slope, the distance of a ratio above 0.85 reaches 1 just at
// the limit, and 0.925 gives 0.5.
constexpr double kDoubtPerRatio = 6.666666666666666;
constexpr double kClearNoiseDepth = 1.1;
constexpr double kSteadyNoiseDepth = 2;
constexpr double kUnsteadinessExponent = 1.6;

constexpr double kLargestExcessDb = 3;
constexpr double kNegligibleSum = 1e-5;
constexpr double kDeviationExponent = 0.08;
constexpr double kPlainRetention = 0.7;
constexpr double kLeastRetention = 0.5;
// Applies to the retention itself, which thus grows quickly and shrinks slowly: from 0.7 toward 1
// it gets to 0.97 in one step, but from 1 toward 0.7 only to 0.94.
constexpr Follower<double> kRetention{.riseRetention = 0.1, .fallRetention = 0.8};

constexpr float kFullShapingFromDb = 20;
constexpr float kExtraDepthFromPercent = 33;
constexpr float kExtraDepthExponent = 1.2f;
constexpr float kExtraDepthDb = 40;
constexpr float kRampDb = 8;
constexpr float kLowestRampGain = 0.15f;

float Attenuation(float db) {
    return std::pow(10.0f, -db / 20);
}

}  // namespace

// Each time is that of a 60 dB decay. Frames of 10 ms and a release of 100 ms give a fall
// retention of 0.001^0.1, about 0.5.
void ReferenceEnvelope::SetTimes(double frameMs, double releaseMs) {
    follower_ = {.riseRetention = std::pow(kMinus60Db, frameMs / kAttackMs),
                 .fallRetention = std::pow(kMinus60Db, frameMs / releaseMs)};
}

std::span<const double> ReferenceEnvelope::Process(const double* levelDb, double boostDb, bool jump) {
    const std::size_t bands = envelope_.size();
    if (jump) {
        DbToGainsInSingle(bands, levelDb, envelope_.data());
        if (boostDb != 0) vec::MulConstant_InPlace(bands, envelope_.data(), DbToGain(boostDb));
    } else {
        // The levels' gains are never subnormal, so a product by 1 leaves them exactly as they are.
        const double boost = boostDb != 0 ? DbToGain(boostDb) : 1;
        // Half the sum and half the difference of the retentions are the two factors of the
        // branch-free step in Follower::Next().
        detail::FollowExpInSingle(bands, levelDb, envelope_.data(), std::numbers::ln10 / 20, boost,
                                  (follower_.fallRetention + follower_.riseRetention) / 2,
                                  (follower_.fallRetention - follower_.riseRetention) / 2);
    }
    // Spreads the stored envelope itself, so the next frame starts from the skirts as well.
    SpreadPeaks(envelope_);
    return envelope_;
}

// The noisiness is that of each bin's last profile update, not of this frame, so it belongs to the
// noise that the profile holds.
std::span<const double> FloorGain::Process(const CNoiseRemoverState& tracker, double reductionDb) {
    // The depth, in multiples of the reduction, falls from the clear and steady noise to 1 at the limit.
    const detail::DepthCurve curve{.powerScale = 1 / double{kStabilityThreshold},
                                   .exponent = static_cast<float>(kUnsteadinessExponent),
                                   .ratioScale = 1 / tracker.NoisinessLimit(),
                                   .leastRatio = kClearNoiseRatio,
                                   .slope = kDoubtPerRatio,
                                   .ratioDepth = kClearNoiseDepth,
                                   .powerDepth = kSteadyNoiseDepth,
                                   .limit = tracker.NoisinessLimit(),
                                   .depthScale = -reductionDb,
                                   .expScale = std::numbers::ln10 / 20};
    detail::DepthExpInSingle(gain_.size(), tracker.StabilityFloor().data(), tracker.UpdateNoisiness().data(),
                             gain_.data(), curve);
    return gain_;
}

void TargetGain::SetMargin(double marginDb) {
    lowFactor_ = DbToGain(-marginDb);
}

std::span<const double> TargetGain::Process(std::span<const double> reference,
                                            std::span<const double> profile, std::span<const double> floor) {
    // The curve is the height to the power 1.25. Written from the top, its end is exactly 1.
    detail::RaisedHeightBlend(target_.size(), reference.data(), profile.data(), floor.data(), target_.data(),
                              lowFactor_);
    return target_;
}

GainSmoother::GainSmoother(std::size_t bands)
    : bands_(bands),
      gain_(bands + 2),
      retention_(bands),
      wantedRetention_(bands, kPlainRetention),
      excess_(bands),
      deviation_(bands),
      staged_(bands) {}

// The width becomes a count of bands: 500 Hz at 48 kHz is a 48th of the spectrum, which for 1024
// bands gives 1025 / 48, rounded to 21. A half width of 0 turns the adaptation off, and
// MeasureDeviation() then does nothing.
void GainSmoother::SetDeviationWidth(double widthHz, int sampleRate) {
    const int divisor = widthHz == 0 ? 0 : SaturatingCast(sampleRate * 0.5 / widthHz);
    halfWidth_ = divisor == 0 ? 0 : std::max(RoundHalfUp(static_cast<double>(bands_ + 1) / divisor), 1);
}

/// Hands take(band, sum) the sum of `excess_` over each band's neighbourhood, band by band. The bands near
/// the ends take the nearest whole neighbourhood.
template <typename Take>
void GainSmoother::SumNeighbourhoods(Take take) const {
    // In locals, which the stores of `take` cannot alias.
    const std::size_t bands = bands_;
    // Has to be at least 1, and twice it at most `bands`; MeasureDeviation() checks both. With a
    // half width of 2 and 8 bands, bands 0 and 1 take elements 0 to 3, band 2 takes 1 to 4, and
    // bands 5 to 7 take 4 to 7.
    const std::size_t halfWidth = halfWidth_;
    const std::size_t width = 2 * halfWidth;
    const double* excess = excess_.data();
    double sum = vec::Sum(width - 1, excess) + excess[width - 1];
    for (std::size_t band = 0; band < halfWidth; ++band) take(band, sum);
    // The loop subtracts the oldest element before it can end, so the last whole sum is kept
    // apart.
    double last = sum;
    for (std::size_t newest = width;; ++newest) {
        sum -= excess[newest - width];
        // Repeated adding and subtracting leaves rounding residue, which would pass for a
        // deviation or, if negative, spoil the power taken later.
        if (sum < kNegligibleSum) sum = 0;
        if (newest == bands) break;
        sum += excess[newest];
        take(newest - halfWidth, sum);
        last = sum;
    }
    for (std::size_t band = bands - halfWidth; band < bands; ++band) take(band, last);
}

void GainSmoother::MeasureDeviation(const double* levelDb, std::span<const double> profile, double marginDb) {
    if (halfWidth_ == 0 || 2 * halfWidth_ > bands_) return;
    detail::SquaredExcessOverLn(bands_, levelDb, profile.data(), excess_.data(), 20 / std::numbers::ln10,
                                marginDb - kLargestExcessDb, kLargestExcessDb);

    // The deviation is the RMS excess over its largest value; halving the exponent takes the root.
    double* wanted = wantedRetention_.data();
    // Only the bins that deviate take the power; often most do not. Their selection rides along with the
    // sums, whose chain of additions leaves the core idle enough to do it on the side.
    const double largestSum = 2.0 * static_cast<double>(halfWidth_) * kLargestExcessDb * kLargestExcessDb;
    const double scale = 1 / largestSum;
    double* deviation = deviation_.data();
    std::size_t* staged = staged_.data();
    std::size_t count = 0;
    SumNeighbourhoods([&](std::size_t band, double sum) {
        const double scaled = sum * scale;
        // Written for every band, but `count` moves on only past one that deviates, so the next
        // band overwrites the others. Sums of 0, 5, 0 and 7 leave bands 1 and 3 staged.
        staged[count] = band;
        deviation[count] = scaled;
        count += scaled > 0;
        wanted[band] = kPlainRetention;
    });
    RaiseToPowerInSingle(count, deviation, deviation, static_cast<float>(kDeviationExponent / 2));
    // A hundredth of the largest sum gives 0.01^0.04 = 0.83, and the largest gives 1, which holds
    // the gain. Only the faintest deviations come out below 0.5 and are raised to it; bands with
    // none keep 0.7.
    vec::Threshold_LT_InPlace(count, deviation, kLeastRetention);
    for (std::size_t i = 0; i < count; ++i) wanted[staged[i]] = deviation[i];
}

std::span<const double> GainSmoother::Process(std::span<const double> target) {
    const std::span gain{gain_.data() + 1, bands_};
    if (halfWidth_ == 0) {
        // A rise retention of 0 lets the gain jump up to its target at once; only its fall is
        // smoothed.
        Follower<double>{.riseRetention = 0, .fallRetention = kPlainRetention}.Follow(gain, target.data());
    } else {
        // The retention adapts only where the gain does not rise.
        detail::FallWithAdaptedRetention(bands_, target.data(), gain.data(), retention_.data(),
                                         wantedRetention_.data(),
                                         (kRetention.fallRetention + kRetention.riseRetention) / 2,
                                         (kRetention.fallRetention - kRetention.riseRetention) / 2);
    }
    // The margins are set anew for each frame because the spreading covers them too. The 1 at the
    // top holds the last band at 0.2 or more and the one before it at 0.04 or more, while the 0 at
    // the bottom adds nothing.
    gain_.front() = 0;
    gain_.back() = 1;
    SpreadPeaks(gain_);
    return gain;
}

// For a reduction of 10 dB, the shaping is 0.5² = 0.25. At full strength the extra depth is 50 dB,
// so the deepest gain lies at 10 + 0.25 * 50 = 22.5 dB down and the plateau at 10 dB. The ramp
// runs from 6 to 5 dB down.
OutputMapping::OutputMapping(float reductionDb, float strengthPercent) {
    const float relativeDepth = reductionDb / kFullShapingFromDb;
    const float shaping = relativeDepth < 1 ? relativeDepth * relativeDepth : 1;
    const float extraStrength = (strengthPercent - kExtraDepthFromPercent) / (100 - kExtraDepthFromPercent);
    // The test also keeps strengths below 33 percent out of the power, which has no real value for
    // a negative base.
    const float extraDb =
        extraStrength > 0 ? std::pow(extraStrength, kExtraDepthExponent) * (kExtraDepthDb + reductionDb) : 0;
    deepest_ = Attenuation(reductionDb + shaping * extraDb);
    plateau_ = Attenuation(reductionDb);
    rampStart_ = utility::Clamped(Attenuation((reductionDb + kRampDb * shaping) / 2), kLowestRampGain, 1);
    rampEnd_ = utility::Clamped(Attenuation(reductionDb / 2), kLowestRampGain, 1);
}

void OutputMapping::Process(std::span<const double> gains, double* mapped) const {
    detail::RampToPlateau(gains.size(), gains.data(), mapped, deepest_, plateau_, rampStart_, rampEnd_);
}

}  // namespace dsp::denoise
