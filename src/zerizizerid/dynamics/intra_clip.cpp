#include <zerizizerid/dynamics/intra_clip.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/ordinary_samples.h>
#include <zerizizerid/dynamics/detail/intraclip/pipeline.h>
#include <zerizizerid/utils/detail/format_range.h>

#include <cmath>
#include <exception>

namespace dsp::intraclip {
namespace {

constexpr int kDefaultBlockSize = 8192;

/// Where the host promises no block size: slices of a frame or a few would cost many times the work, and the
/// slices of 64 frames cost little more than those of 2048.
constexpr int kLeastBlockSize = 64;

/// The boost range that the record's offset implies, or 1, the default, where none does (a scale of 0, or one
/// so small that the quotient leaves the floats): the range must stay finite, since the boost limit applies
/// it again.
float BoostRangeOf(const IntraClipParam& params) {
    const float range = (params.boostOffsetBase - params.boostOffset) / params.boostOffsetScale;
    return std::isfinite(range) ? range : 1;
}

ParameterTable<IntraClip::kNumParameters> TableFor(const IntraClipParam& params) {
    const auto isOn = [&](IntraClipParam::Switch bit) { return (params.switches & bit) != 0 ? 1.0f : 0.0f; };
    return {{
        {-20, -10, params.targetLevel},
        {0, 1, BoostRangeOf(params)},
        {0, 1, isOn(IntraClipParam::kCompressor)},
        {-9, -1, params.compThreshold},
        {0, 1, isOn(IntraClipParam::kGate)},
        {0, 25, params.gateMargin},
        {0, 1, 0},
        {0, 100, 0},
        {30, 80, params.boostOffsetBase},
    }};
}

void SetSwitch(IntraClipParam& params, IntraClipParam::Switch bit, float value) {
    params.switches = ParamUtils::IsTrue(value) ? params.switches | bit : params.switches & ~bit;
}

void SetBoostRange(IntraClipParam& params, float range) {
    params.boostOffset = params.boostOffsetBase - params.boostOffsetScale * range;
    params.floorHigh = -30 - 20 * range;
    params.floorLow = -30 - 30 * range;
}

void SetPeakEnvelope(IntraClipParam& params, bool slow) {
    params.peakAttackMs = slow ? 1000 : 200;
    params.peakReleaseMs = slow ? 8000 : 1000;
}

}  // namespace

IntraClip::IntraClip() : params_(GetGlobalParam()), values_(TableFor(params_)) {}

IntraClip::IntraClip(IntraClip& other)
    : DSPProcess(other),
      params_(other.params_),
      values_(other.values_),
      pipeline_(std::move(other.pipeline_)) {}

IntraClip& IntraClip::operator=(IntraClip& other) {
    params_ = other.params_;
    values_ = other.values_;
    pipeline_ = std::move(other.pipeline_);
    return *this;
}

IntraClip::~IntraClip() = default;

void IntraClip::SetIOConfig(int numChannels, float sampleRate) {
    Initialize(numChannels, sampleRate, kDefaultBlockSize);
}

bool IntraClip::Initialize(int numChannels, float sampleRate, int blockSize) {
    if (blockSize < 1) blockSize = kLeastBlockSize;
    const StreamFormat format{numChannels, sampleRate, blockSize};
    if (!dsp::detail::FormatRange{}.Has(numChannels, sampleRate, blockSize) ||
        !Pipeline::CanRun(params_, format))
        return false;
    pipeline_.reset();
    try {
        pipeline_ = std::make_unique<Pipeline>(params_, format);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void IntraClip::Start() {
    if (pipeline_) pipeline_->Start();
}

void IntraClip::Process(float** in, float** out, int numChannels, int numFrames) {
    if (numFrames < 1) return;
    const kivaccelerate::DenormalGuard guard;
    if (pipeline_) {
        // A refused format keeps the set-up, whose channels the host's block may then not have.
        if (numChannels >= pipeline_->NumChannels())
            pipeline_->Process(in, out, pipeline_->NumChannels(), numFrames);
    } else {
        // Passed through, a bad sample is taken as 0 here as everywhere else.
        for (int c = 0; c < numChannels; ++c) kivaccelerate::utility::CopyOrdinary(numFrames, in[c], out[c]);
    }
}

int IntraClip::GetLatency() const {
    return pipeline_ ? pipeline_->GetLatency() : 0;
}

void IntraClip::SetParameter(std::int32_t index, float value) {
    if (!std::isfinite(value)) return;
    Apply(index, value);
    if (pipeline_) pipeline_->SetParams(params_);
    values_.Store(index, value);
}

float IntraClip::GetParameter(std::int32_t index) const {
    return index == kGainMeter && pipeline_ ? pipeline_->ReadMeter() : values_.Get(index);
}

void IntraClip::Apply(std::int32_t index, float value) {
    switch (index) {
        case kTargetLevelDb: params_.targetLevel = value; break;
        case kBoostRange: SetBoostRange(params_, value); break;
        case kCompressorOn: SetSwitch(params_, IntraClipParam::kCompressor, value); break;
        case kCompressorThresholdDb: params_.compThreshold = value; break;
        case kGateOn: SetSwitch(params_, IntraClipParam::kGate, value); break;
        case kGateMarginDb: params_.gateMargin = value; break;
        case kSlowPeakEnvelope: SetPeakEnvelope(params_, value > 0.5f); break;
        case kBoostLimit:
            params_.boostOffsetBase = value;
            SetBoostRange(params_, values_[kBoostRange]);
            break;
        default: break;
    }
}

}  // namespace dsp::intraclip
