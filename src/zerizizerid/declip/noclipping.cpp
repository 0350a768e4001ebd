/*
 * Keeps the record's per-channel arrays and lists at one common size, which the code that indexes
 * them by channel relies on.
 */
#include <zerizizerid/declip/noclipping.h>

#include <algorithm>

namespace dsp::noclip {
namespace {

void ResizeArrays(NOCLIPPING& param, std::size_t channels) {
    param.channelMin.resize(channels);
    param.channelMax.resize(channels);
    param.railCount.resize(channels);
    param.found.resize(channels);
    param.toRepair.resize(channels);
}

}  // namespace

void SetDefaultParameter(NOCLIPPING* param) {
    param->sampleRate = 44100;
    param->numChannels = 2;
    param->fftLength = 32;
    param->minRunLength = 3;
    param->gainDB = -12;
    param->useFFTInterpolation = false;
    param->tolerancePercent = 10;
    param->useHardLimit = true;
    param->auxFlag = true;
    param->fillInMargin = 64;
}

void AllocateArrays(NOCLIPPING* param) {
    // A negative count would turn into a huge size when converted to std::size_t.
    ResizeArrays(*param, std::max(param->numChannels, 0));
}

void FreeArrays(NOCLIPPING* param) {
    ResizeArrays(*param, 0);
}

void CopyParameter(const NOCLIPPING* src, NOCLIPPING* dst, bool clearFound) {
    *dst = *src;
    // Clearing before the resize makes every found list a new, empty one; toRepair keeps its
    // regions.
    if (clearFound) dst->found.clear();
    AllocateArrays(dst);
}

}  // namespace dsp::noclip
