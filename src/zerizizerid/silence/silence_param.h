#pragma once

#include <kivcore/export.h>
#include <kivcore/small_block_allocator.h>
#include <zerizizerid/utils/range.h>

#include <cstdint>

namespace dsp::nosilence {

using RangeList = kivcore::utility::SmallBlockAllocator::vector<utils::Range>;
using ChannelRangeLists = kivcore::utility::SmallBlockAllocator::vector<RangeList>;

/// The record that a host carries from FindLevels to FindSilence to DeleteSilence.
///
/// A new record is all zero; the defaults are those of SetDefaultParameter(). Thresholds are on the
/// detector's scale: the rectified, weighted envelope in dB of full scale, plus 2.56 dB.
struct SilenceParam {
    float sampleRate = 0;          ///< In Hz. Default 44100.
    std::int32_t channels = 0;     ///< Default 2.
    ChannelRangeLists found;       ///< For each channel, what FindSilence found.
    ChannelRangeLists toDelete;    ///< For each channel, what the host has chosen to delete.
    float silenceThresholdDb = 0;  ///< Sound ends when no channel is above this. Default -38.
    float minSilenceMs = 0;        ///< The shortest silence that separates two sounds. Default 140.
    float soundThresholdDb = 0;    ///< Silence ends when some channel is above this. Default -34.
    float minSoundMs = 0;          ///< The shortest sound that counts. Default 25.
    float hostMs = 0;              ///< Kept for the host. Default 100.
    bool reportSound = false;      ///< Whether `found` lists the sounds instead of the gaps between them.
    bool hostFlag = false;         ///< Kept for the host.
};

/// Writes the defaults and gives both lists two empty entries.
ZERIZIZERID_API void SetDefaultParameter(SilenceParam* p);

/// Sizes both lists to `channels` entries, keeping those that they have.
ZERIZIZERID_API void AllocateArrays(SilenceParam* p);

/// Leaves both lists without entries.
ZERIZIZERID_API void FreeArrays(SilenceParam* p);

/// Copies everything, except that `clearFound` leaves each channel's `found` empty. A list that `src` lacks
/// counts as empty.
ZERIZIZERID_API void CopyParameter(const SilenceParam* src, SilenceParam* dst, bool clearFound);

}  // namespace dsp::nosilence
