#pragma once

/// @file
/// The float fields of the clip leveller's record.

#include <zerizizerid/dynamics/intra_clip_param.h>

#include <iterator>

namespace dsp::intraclip {

/// Every field but the four counts and bit sets.
inline constexpr float IntraClipParam::*kFloatFields[] = {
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

}  // namespace dsp::intraclip
