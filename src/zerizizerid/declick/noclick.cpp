/*
 * Sets up, copies and empties the click-removal record, keeping its two sets of region lists in
 * step with its channel count.
 */
#include <zerizizerid/declick/internal/region_bookkeeping.h>
#include <zerizizerid/declick/noclick.h>

namespace dsp::noclick {

void SetDefaultParameter(NOCLICK* param) {
    param->sampleRate = 44100;
    param->numChannels = 2;
    param->threshold = 55;
    param->clickWidth = 16;
}

void AllocateArrays(NOCLICK* param) {
    // Copying the record onto itself works because each set of lists is built in full before it
    // replaces the old one. Existing regions are kept for the channels that remain.
    CopyParameter(param, param, false);
}

void FreeArrays(NOCLICK* param) {
    param->found = utils::RegionLists();
    param->toRepair = utils::RegionLists();
}

void CopyParameter(const NOCLICK* src, NOCLICK* dst, bool clearFound) {
    const utils::RegionLists none;
    dst->sampleRate = src->sampleRate;
    dst->numChannels = src->numChannels;
    dst->threshold = src->threshold;
    dst->clickWidth = src->clickWidth;
    dst->found = utils::ListsForChannels(clearFound ? none : src->found, src->numChannels);
    dst->toRepair = utils::ListsForChannels(src->toRepair, src->numChannels);
}

}  // namespace dsp::noclick
