#pragma once

/// @file
/// The float fields of the clip leveller's record.

#include <zerizizerid/dynamics/intra_clip_param.h>

#include <cstddef>
#include <iterator>

namespace dsp::intraclip {

/// Every field but the four integers: the window's two counts, the display mode and the switches.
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
// With no field listed twice, the count shows that the list holds every one.
static_assert(std::size(kFloatFields) + 4 == sizeof(IntraClipParam) / 4, "a field is missing from the list");
static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kFloatFields); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (kFloatFields[i] == kFloatFields[j]) return false;
        return true;
    }(),
    "a field is listed twice");

}  // namespace dsp::intraclip
