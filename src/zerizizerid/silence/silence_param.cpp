/*
 * Fills, sizes, empties and copies the settings record, keeping one `found` and one `toDelete`
 * list for each channel.
 */
#include <zerizizerid/silence/silence_param.h>

#include <algorithm>

namespace dsp::nosilence {

void SetDefaultParameter(SilenceParam* p) {
    *p = SilenceParam{};
    p->sampleRate = 44100;
    p->channels = 2;
    p->silenceThresholdDb = -38;
    p->minSilenceMs = 140;
    p->soundThresholdDb = -34;
    p->minSoundMs = 25;
    p->hostMs = 100;
    AllocateArrays(p);
}

void AllocateArrays(SilenceParam* p) {
    // A negative count gives no lists, and a smaller one drops the lists at the end.
    p->found.resize(std::max(p->channels, 0));
    p->toDelete.resize(p->found.size());
}

void FreeArrays(SilenceParam* p) {
    p->found = ChannelRangeLists();
    p->toDelete = ChannelRangeLists();
}

void CopyParameter(const SilenceParam* src, SilenceParam* dst, bool clearFound) {
    *dst = *src;
    // Clears before the resize, which then adds an empty list for each channel.
    if (clearFound) dst->found.clear();
    AllocateArrays(dst);
}

}  // namespace dsp::nosilence
