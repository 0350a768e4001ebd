#include <zerizizerid/dynamics/intra_clip_param.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace dsp::intraclip {
namespace {

constinit IntraClipParam globalParams;

/// Every field but the four counts and bit sets.
constexpr float IntraClipParam::*kFloatFields[] = {
    &IntraClipParam::frameMs,       &IntraClipParam::targetLevel,     &IntraClipParam::baseBoost,
    &IntraClipParam::boostOffset,   &IntraClipParam::peakHigh,        &IntraClipParam::peakLow,
    &IntraClipParam::cutRange,      &IntraClipParam::floorLow,        &IntraClipParam::floorHigh,
    &IntraClipParam::gainFallMs,    &IntraClipParam::gainRiseMs,      &IntraClipParam::peakAttackMs,
    &IntraClipParam::peakReleaseMs, &IntraClipParam::gateMargin,      &IntraClipParam::gateRatio,
    &IntraClipParam::gateOpenMs,    &IntraClipParam::gateCloseMs,     &IntraClipParam::gateHoldMs,
    &IntraClipParam::floorMin,      &IntraClipParam::floorRiseMs,     &IntraClipParam::segmentOffsetMs,
    &IntraClipParam::compAttackMs,  &IntraClipParam::compReleaseMs,   &IntraClipParam::compThreshold,
    &IntraClipParam::compRatio,     &IntraClipParam::lookAheadMs,     &IntraClipParam::limitReleaseMs,
    &IntraClipParam::ceilingDb,     &IntraClipParam::boostOffsetBase, &IntraClipParam::boostOffsetScale,
};
static_assert(std::size(kFloatFields) + 4 == sizeof(IntraClipParam) / 4, "a field is missing from the list");

/// The times of the smoothers that drive a gain: below 0, -0 too, each would grow without bound.
constexpr float IntraClipParam::*kGainTimes[] = {
    &IntraClipParam::gainFallMs,   &IntraClipParam::gainRiseMs,    &IntraClipParam::gateOpenMs,
    &IntraClipParam::gateCloseMs,  &IntraClipParam::compAttackMs,  &IntraClipParam::compReleaseMs,
    &IntraClipParam::limitReleaseMs,
};

/// Below these a stage raises what it should lower so steeply that the gain, or the sample it scales,
/// leaves the floats.
constexpr float kLeastGateRatio = -1;
constexpr float kLeastCompressorRatio = 0.25f;

/// Holds each field whose value would make the output non-finite at the nearest value that runs.
void HoldRunnable(IntraClipParam& params) {
    for (const auto field : kGainTimes)
        if (std::signbit(params.*field)) params.*field = 0;
    params.gateRatio = std::max(params.gateRatio, kLeastGateRatio);
    // A negative ratio deepens the cut, and runs; -0 as well, whose quotient is -inf.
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
