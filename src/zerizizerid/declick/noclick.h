#pragma once

#include <kivcore/export.h>
#include <zerizizerid/declick/region_lists.h>

namespace dsp::noclick {

/// The record that FindClicks and ReplaceClicks share. Start with SetDefaultParameter().
struct NOCLICK {
    float sampleRate = 0;  ///< In Hz.
    int numChannels = 0;
    utils::RegionLists found;
    utils::RegionLists toRepair;

    /// Lower finds more: a click stands (threshold + 25) / 10 times above its surroundings.
    double threshold = 0;

    /// In samples; a wider click gets a longer model. Values outside 0 .. 221 act as the nearer limit.
    int clickWidth = 0;
};

/// 44100 Hz, 2 channels, a threshold of 55 and a width of 16. The lists stay as they are.
ZERIZIZERID_API void SetDefaultParameter(NOCLICK* param);

/// Gives both sets `numChannels` lists, keeping those that are there.
ZERIZIZERID_API void AllocateArrays(NOCLICK* param);

/// Leaves both sets without lists.
ZERIZIZERID_API void FreeArrays(NOCLICK* param);

/// Copies everything, except that `clearFound` leaves the found lists empty. Both sets of `dst` get
/// `numChannels` lists, however many `src` has.
ZERIZIZERID_API void CopyParameter(const NOCLICK* src, NOCLICK* dst, bool clearFound);

}  // namespace dsp::noclick
