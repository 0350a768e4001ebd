#include <zerizizerid/dynamics/intra_clip_param.h>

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
    globalParams = taken;
}

}  // namespace dsp::intraclip
