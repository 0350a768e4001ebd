#include <zerizizerid/dynamics/intra_clip_param.h>

#include <zerizizerid/dynamics/detail/intraclip/float_fields.h>

#include <algorithm>
#include <cmath>

namespace dsp::intraclip {
namespace {

constinit IntraClipParam globalParams;

/// The times of the smoothers that drive a gain. A negative one, -0 too, makes its gain grow without bound,
/// unless it is so long that the gain never moves at any rate.
constexpr float IntraClipParam::*kGainTimes[] = {
    &IntraClipParam::gainFallMs,     &IntraClipParam::gainRiseMs,   &IntraClipParam::gateOpenMs,
    &IntraClipParam::gateCloseMs,    &IntraClipParam::compAttackMs, &IntraClipParam::compReleaseMs,
    &IntraClipParam::limitReleaseMs,
};
constexpr float kStillTimeMs = -1e11f;

/// Well below these the gate raises what lies under its threshold, or the compressor what lies over it, so
/// steeply that the gain leaves the floats. At these, for material up to full scale with the other fields at
/// their defaults, the gate's gain stays within 4 x 155 dB and the compressor's within 15 x 41 dB.
constexpr float kLeastGateRatio = -3;
constexpr float kLeastCompressorRatio = 1.0f / 16;

/// Holds each field that would make the output non-finite at a value that runs: 0 for a time, and for a ratio
/// a bound with a margin.
void HoldRunnable(IntraClipParam& params) {
    for (const auto field : kGainTimes)
        if (std::signbit(params.*field) && params.*field > kStillTimeMs) params.*field = 0;
    params.gateRatio = std::max(params.gateRatio, kLeastGateRatio);
    // A negative ratio deepens the cut, and runs; so does -0, whose quotient is -inf.
    if (!std::signbit(params.compRatio) && params.compRatio < kLeastCompressorRatio)
        params.compRatio = kLeastCompressorRatio;
}

}  // namespace

IntraClipParam GetGlobalParam() {
    return globalParams;
}

void GetGlobalParam(IntraClipParam& params) {
    params = globalParams;
}

void SetGlobalParam(const IntraClipParam& params) {
    IntraClipParam taken = params;
    for (const auto field : kFloatFields)
        if (!std::isfinite(params.*field)) taken.*field = globalParams.*field;
    HoldRunnable(taken);
    globalParams = taken;
}

}  // namespace dsp::intraclip
