#include <zerizizerid/denoise/detail/remover/bin_tracker.h>

#include <zerizizerid/denoise/detail/kernels/evidence.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>

namespace {

using namespace dsp::denoise;

constexpr Follower<double> kLevelFloor{.riseRetention = 0.98, .fallRetention = 0.8};
constexpr Follower<double> kStabilityFloor{.riseRetention = 0.92, .fallRetention = 0};

constexpr double kLevelBeforeStartDb = -145;
constexpr double kFirstFloorBelowLevelDb = 4;
constexpr double kFluxOfNoiseDb = 3.5;

constexpr double kOwnNoiseShare = 0.7;
constexpr double kNeighbourNoiseShare = 0.15;
constexpr double kOwnToneShare = 0.8;
constexpr double kNeighbourToneShare = 0.1;
constexpr double kToneDecayAboveOne = 0.5;
constexpr double kToneLeftAfterUpdate = 0.5;
constexpr double kToneHoldFactor = 0.2;
constexpr double kEvidenceAfterUpdate = 0.95;

constexpr double kConfidentRiseDbPerSec = 60;
constexpr double kFastRiseBelowDb = -120;

constexpr double kAudibleMagnitude = 3.1622776601683795e-5;  // -90 dB
constexpr int kQuietPassesBeforeSilence = 3;

}  // namespace

CNoiseRemoverState::CNoiseRemoverState(int binCount)
    : bands_(std::max(binCount - 1, 0)),
      modulation_(bands_),
      levelLowPass_(bands_),
      profile_(bands_),
      lastLevelDb_(bands_, kLevelBeforeStartDb),
      noiseEvidence_(bands_ + 2),
      toneEvidence_(bands_ + 2),
      dueBands_(bands_) {
    for (Bins* array : {&smoothLevelDb_, &floorDb_, &stability_, &stabilityFloor_, &evidenceRate_,
                        &confidentRiseDbPerSec_, &lastUpdateTime_, &updateNoisiness_})
        array->resize(bands_);
}

void CNoiseRemoverState::Tune(const Tuning& tuning) {
    tuning_ = tuning;
    toneLimit_ = dsp::SaturatingCast(kToneHoldFactor * tuning.holdFrames + 0.5);
    if (analysed_) ClassifyBands();
}

void CNoiseRemoverState::ProcessBands(double position, const double* magnitude, const double* levelDb) {
    const double* bandLevelDb = levelDb + 1;
    if (resetPending_) Restart(bandLevelDb);
    if (modulation_.Add(magnitude + 1)) ClassifyBands();
    MeasureFlux(bandLevelDb);
    FollowFloors(bandLevelDb);
    if (analysed_) GatherEvidence(position);
    resetPending_ = false;

    const bool updated = profile_.Commit();
    profile_.LimitTo(smoothLevelDb_.data(), tuning_.profileOffsetDb);
    if (updated) WatchForSilence();
}

void CNoiseRemoverState::ForgetLearntSince(double position) {
    for (std::size_t band = 0; band < bands_; ++band) {
        if (lastUpdateTime_[band] == 0 || lastUpdateTime_[band] < position) continue;
        profile_.Forget(band);
        lastUpdateTime_[band] = 0;
        noiseEvidence_[band + 1] = 0;
    }
}

void CNoiseRemoverState::Restart(const double* levelDb) {
    profile_.Clear();
    levelLowPass_.Settle(levelDb);
    vec::AddConstant(bands_, levelDb, floorDb_.data(), -kFirstFloorBelowLevelDb);
    quietCount_ = 0;
}

void CNoiseRemoverState::MeasureFlux(const double* levelDb) {
    double* rise = lastLevelDb_.data();
    vec::Sub(bands_, levelDb, lastLevelDb_.data(), rise);
    vec::Threshold_LT_InPlace(bands_, rise, 0.0);
    flux_ = std::sqrt(vec::DotProduct(bands_, rise, rise) / static_cast<double>(bands_)) - kFluxOfNoiseDb;
    std::copy_n(levelDb, bands_, lastLevelDb_.begin());
}

// Evidence comes five times as fast from the purest noise as from a bin at the limit.
void CNoiseRemoverState::ClassifyBands() {
    detail::RatesBelowLimit(bands_, modulation_.Noisiness().data(), tuning_.noisinessLimit, 0.8, 0.2,
                            evidenceRate_.data());
    vec::Convert(bands_, modulation_.Stability().data(), stability_.data());
    // The tuning's rise is added here and the faster rise of a low floor only in NextProfileDb(), which
    // keeps the three terms of the rise summed in that order.
    const float* noisiness = modulation_.Noisiness().data();
    for (std::size_t band = 0; band < bands_; ++band) {
        const double confidence = 1 - noisiness[band] / tuning_.noisinessLimit;
        confidentRiseDbPerSec_[band] =
            kConfidentRiseDbPerSec * confidence * confidence * confidence + tuning_.profileRiseDbPerSec;
    }
    analysed_ = true;
}

void CNoiseRemoverState::FollowFloors(const double* levelDb) {
    levelLowPass_.ProcessAndFollow(levelDb, smoothLevelDb_.data(), kLevelFloor, floorDb_.data());
    detail::FollowNonZero(bands_, stability_.data(), stabilityFloor_.data(),
                          {.rise = kStabilityFloor.riseRetention, .fall = kStabilityFloor.fallRetention});
}

// Bins share evidence with their neighbours as they go. Band b's evidence sits at b + 1.
void CNoiseRemoverState::GatherEvidence(double position) {
    const detail::EvidenceRule rule{.ownShare = kOwnNoiseShare,
                                    .neighbourShare = kNeighbourNoiseShare,
                                    .ownCount = kOwnToneShare,
                                    .neighbourCount = kNeighbourToneShare,
                                    .due = static_cast<double>(tuning_.holdFrames),
                                    .afterDue = kEvidenceAfterUpdate * tuning_.holdFrames,
                                    .contraryDecay = kToneDecayAboveOne,
                                    .contraryAfterDue = kToneLeftAfterUpdate,
                                    .contraryLimit = static_cast<double>(toneLimit_)};
    const std::size_t dueCount = detail::ShareEvidence(bands_, evidenceRate_.data(), rule, resetPending_,
                                                       position, noiseEvidence_.data(), toneEvidence_.data(),
                                                       lastUpdateTime_.data(), dueBands_.data());
    for (const std::size_t band : std::span{dueBands_}.first(dueCount)) UpdateProfile(band, position);
}

inline void CNoiseRemoverState::UpdateProfile(std::size_t band, double position) {
    profile_.Stage(band, NextProfileDb(band, position));
    lastUpdateTime_[band] = position;
    updateNoisiness_[band] = modulation_.Noisiness()[band];
}

// A profile falls at once, but rises only as fast as the bin is clearly noise.
inline double CNoiseRemoverState::NextProfileDb(std::size_t band, double position) const {
    const double targetDb = tuning_.profileOffsetDb + floorDb_[band];
    if (lastUpdateTime_[band] == 0 || profile_.Magnitudes()[band] == 0) return targetDb;

    const double riseDbPerSec =
        confidentRiseDbPerSec_[band] + std::max(0.0, kFastRiseBelowDb - floorDb_[band]);
    const double seconds = (position - lastUpdateTime_[band]) / tuning_.sampleRate;
    return std::min(targetDb, profile_.LevelsDb()[band] + riseDbPerSec * seconds);
}

// The remover stops once the profile's noise level, the mean level of its bands above -90 dB, is below
// -140 dB. A mean of such bands never is; the level drops that far only as a mark of silence, set after more
// than three updates that found the profile as good as empty with no band above -90 dB in between. So one
// band above -90 dB rules silence out (and ends it with a fresh start), and the mean itself is never needed.
void CNoiseRemoverState::WatchForSilence() {
    const std::span<const double> magnitudes = profile_.Magnitudes();
    if (std::ranges::any_of(magnitudes, [](double magnitude) { return magnitude > kAudibleMagnitude; })) {
        quietCount_ = 0;
        resetPending_ = silent_;
        silent_ = false;
        return;
    }
    const auto quiet =
        std::ranges::count_if(magnitudes, [](double magnitude) { return magnitude < kQuietMagnitude; });
    if (static_cast<std::size_t>(quiet) + 1 >= bands_ && quietCount_ <= kQuietPassesBeforeSilence)
        ++quietCount_;
    silent_ = quietCount_ > kQuietPassesBeforeSilence;
}
