/*
 * Runs the tracker and the gain stages frame by frame. Process() waits at unity gain until the
 * mean level shows signal, then for each frame learns, computes gains from the profile spread
 * after the frame before, and spreads the profile anew. Parameters are stored with the strength
 * folded in, and Derive() hands them to the stages, which exist only once Init() has run.
 */
#include <zerizizerid/denoise/detail/remover/noise_remover.h>

#include <zerizizerid/denoise/detail/remover/gain_stages.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cassert>

namespace {

using namespace dsp::denoise;

constexpr float kLeastMarginDb = 0.5f;
constexpr float kSensitivityPerDoubling = 10;
constexpr double kSensitivityPerNoisiness = 150;
constexpr double kHoldSeconds = 0.125;
constexpr double kBaseProfileOffsetDb = 15.3;
constexpr double kProfileOffsetPerMargin = 0.6;

constexpr double kStartAboveDb = -110;

constexpr double kBoostFluxThreshold = 0.7;
constexpr double kBoostPerFlux = 3;
constexpr double kBoostDecayScale = 60000.0 / 40;

// Zero at a strength of 20; the default of 30 gives 0.5 dB.
float ThresholdShiftDb(double strength) {
    return static_cast<float>(5 * strength / 100 - 1);
}

float SensitivityScale(double strength) {
    return static_cast<float>(strength / 100 * 51 + 9);
}

float ProfileRiseDbPerSec(double strength) {
    return static_cast<float>(strength * 20 / 100 + 2);
}

/// Held to the highest gain either way: further up the profile would no longer be a finite magnitude, and
/// would stay so.
double ProfileOffsetDb(double fftSize, const CNoiseRemoverParams& params) {
    // A transform of 2048 points with the default parameters gives 15.3 - 5.5 - 0.5 + 0.6 * 14 =
    // 17.7 dB, where -0.5 is the threshold offset after its shift by strength.
    const double offsetDb = kBaseProfileOffsetDb - std::log2(fftSize) / 2 + params.thresholdOffsetDb +
                            kProfileOffsetPerMargin * params.marginDb;
    const double limitDb = dsp::detail::kHighestGainDb;
    return std::clamp(offsetDb, -limitDb, limitDb);
}

}  // namespace

// The profile has to be declared before the stages that take their size from it, as members are
// initialised in order of declaration. It has halfSize - 1 bins, without DC and Nyquist.
struct CNoiseRemover::Stages {
    explicit Stages(int halfSize)
        : tracker(halfSize),
          profile(halfSize - 1),
          reference(profile.size()),
          floor(profile.size()),
          target(profile.size()),
          smoother(profile.size()) {}

    CNoiseRemoverState tracker;
    Bins profile;  ///< The tracker's, as of the previous frame, with its peaks spread.
    ReferenceEnvelope reference;
    FloorGain floor;
    TargetGain target;
    GainSmoother smoother;
    OutputMapping mapping;
};

CNoiseRemover::CNoiseRemover(int halfSize, int sampleRate, int hop)
    : halfSize_(halfSize), sampleRate_(sampleRate), hop_(hop) {
    assert(halfSize >= 2 && hop >= 1);
}

CNoiseRemover::~CNoiseRemover() = default;

void CNoiseRemover::SetParameters(const CNoiseRemoverParams* block) {
    params_ = *block;
    params_.thresholdOffsetDb += ThresholdShiftDb(block->strength);
    // The defaults give 2^1.2 * 24.3, about 55.8, which Derive() turns into a noisiness limit of
    // about 0.37.
    params_.sensitivity =
        std::exp2(block->sensitivity / kSensitivityPerDoubling) * SensitivityScale(block->strength);
    params_.marginDb = std::max(kLeastMarginDb, block->marginDb);
    params_.profileRiseDbPerSec = ProfileRiseDbPerSec(block->strength);
    if (stages_) Derive();
}

// Undoes the folding of SetParameters() with the stored strength, so it needs parameters that were
// set before. The margin and the profile rise come back as replaced there.
void CNoiseRemover::GetParameters(CNoiseRemoverParams* block) const {
    *block = params_;
    block->thresholdOffsetDb -= ThresholdShiftDb(params_.strength);
    block->sensitivity =
        kSensitivityPerDoubling * std::log2(params_.sensitivity / SensitivityScale(params_.strength));
}

void CNoiseRemover::Init() {
    stages_ = std::make_unique<Stages>(halfSize_);
    Derive();
    position_ = 0;
    firstFrame_ = true;
    active_ = false;
}

void CNoiseRemover::Derive() {
    const double fftSize = 2.0 * halfSize_;
    const auto overlap = static_cast<float>(fftSize / hop_);
    // The first argument comes to the hop in milliseconds: 512 samples at 48 kHz make about 10.7
    // ms.
    stages_->reference.SetTimes(fftSize / overlap * 1000 / sampleRate_, params_.releaseMs);
    stages_->target.SetMargin(params_.marginDb);
    stages_->smoother.SetDeviationWidth(params_.deviationWidthHz, sampleRate_);
    stages_->mapping = OutputMapping(params_.reductionDb, params_.strength);
    stages_->tracker.Tune({
        .sampleRate = sampleRate_,
        .holdFrames = dsp::SaturatingCast(sampleRate_ * kHoldSeconds / hop_),
        .profileOffsetDb = ProfileOffsetDb(fftSize, params_),
        .profileRiseDbPerSec = params_.profileRiseDbPerSec,
        .noisinessLimit = params_.sensitivity / kSensitivityPerNoisiness,
    });
    // A change of parameters also ends a boost that is still decaying.
    boostDb_ = 0;
}

void CNoiseRemover::Process(const double* magnitude, const double* levelDb, double* gains,
                            const double* referenceDb) {
    assert(stages_);
    if (active_) {
        // The frame that woke the remover has already been fed to the tracker, and the one after
        // it only gets gains. Since only Init() sets firstFrame_ again, waking from a later
        // silence skips neither learning nor the envelope's smoothing.
        if (!firstFrame_) Learn(magnitude, levelDb);
        // The stages leave out DC, so their element 0 is bin 1 of these arrays.
        ComputeGains(levelDb + 1, gains + 1, referenceDb + 1);
        firstFrame_ = false;
    } else {
        active_ = HasSignal(levelDb);
        if (active_) ProcessBands(magnitude, levelDb);
        std::fill(gains + 1, gains + halfSize_, 1.0);
    }
    if (active_) SpreadProfile();
    DecayBoost();
    // Advances during silence too, so that positions keep counting every frame.
    position_ += hop_;
}

void CNoiseRemover::ForgetLearntSince(double position) {
    if (!stages_) return;
    stages_->tracker.ForgetLearntSince(position);
    // Refreshes the spread copy at once, or the next gains would still follow what was just
    // forgotten.
    if (active_) SpreadProfile();
}

bool CNoiseRemover::HasSignal(const double* levelDb) const {
    return vec::Sum(halfSize_ + 1, levelDb) / halfSize_ > kStartAboveDb;
}

void CNoiseRemover::ProcessBands(const double* magnitude, const double* levelDb) {
    stages_->tracker.ProcessBands(position_, magnitude, levelDb);
}

void CNoiseRemover::Learn(const double* magnitude, const double* levelDb) {
    ProcessBands(magnitude, levelDb);
    const CNoiseRemoverState& tracker = stages_->tracker;
    // The current frame still gets computed gains; unity gain starts with the next one.
    if (tracker.Silent()) active_ = false;
    // A flux of 1 opens the gains by 3 dB. A new boost replaces what is left of the old one
    // instead of adding to it.
    if (params_.transientBoost && tracker.Flux() > kBoostFluxThreshold)
        boostDb_ = tracker.Flux() * kBoostPerFlux;
}

// The envelope follows the reference levels, but the deviation is measured on the current ones,
// and before the smoother runs on the target.
void CNoiseRemover::ComputeGains(const double* levelDb, double* gains, const double* referenceDb) {
    Stages& stages = *stages_;
    const auto reference = stages.reference.Process(referenceDb, boostDb_, firstFrame_);
    const auto floor = stages.floor.Process(stages.tracker, params_.reductionDb);
    const auto target = stages.target.Process(reference, stages.profile, floor);
    stages.smoother.MeasureDeviation(levelDb, stages.profile, params_.marginDb);
    stages.mapping.Process(stages.smoother.Process(target), gains);
}

void CNoiseRemover::SpreadProfile() {
    Bins& profile = stages_->profile;
    // Works on a copy, so the spreading never feeds back into what the tracker learns. A bin at 0
    // enters it as 1e-6.
    vec::AddConstant(profile.size(), stages_->tracker.NoiseProfile().data(), profile.data(), kQuietMagnitude);
    SpreadPeaks(profile);
}

// Runs after the gains, so a boost acts in full on the frame that raised it. With 2048 points, a
// hop of 512 and 48 kHz, each frame takes off 1500 * 4 / 48000 = 0.125 dB, and a boost of 3 dB
// lasts 24 frames.
void CNoiseRemover::DecayBoost() {
    if (boostDb_ == 0) return;
    const int wholeOverlap = 2 * halfSize_ / hop_;
    boostDb_ = std::max(0.0, boostDb_ - kBoostDecayScale * wholeOverlap / sampleRate_);
}
