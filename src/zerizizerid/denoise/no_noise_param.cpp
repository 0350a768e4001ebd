/*
 * Manages the arrays of a NONOISE record, and copies whole records or a single channel between
 * them. Allocation, copying and release loop over the same lists of member pointers, while
 * `curveAdjust`, which all channels share, is handled separately. The copy functions first settle
 * which arrays the destination has, then copy the settings around them, and then the contents.
 */
#include <zerizizerid/denoise/no_noise_param.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

namespace dsp::nonoise {
namespace {

// A per-bin table must be listed here to be created, copied and released with the others.
constexpr double** NONOISE::*kBinTables[] = {&NONOISE::binMin, &NONOISE::binMax, &NONOISE::noisePrint};
constexpr double* NONOISE::*kDcArrays[] = {&NONOISE::dcMin, &NONOISE::dcMax};

std::size_t ArrayLength(const NONOISE& record) {
    return std::max<int>(record.fftSize, 0);
}

bool HasArrays(const NONOISE& record) {
    return record.channels > 0 && record.binMin && record.binMax && record.noisePrint && record.dcMin &&
           record.dcMax && record.curveAdjust;
}

/// Takes the array pointers of `owner`, and nothing else.
void PointAtArraysOf(const NONOISE& owner, NONOISE& record) {
    for (const auto table : kBinTables) record.*table = owner.*table;
    for (const auto array : kDcArrays) record.*array = owner.*array;
    record.curveAdjust = owner.curveAdjust;
}

// Must run while `channels` still has the old count, which bounds the loop. The freed rows become
// null, so a later release of the whole table passes over them.
void FreeChannelsFrom(int first, NONOISE& record) {
    for (const auto table : kBinTables) {
        if (!(record.*table)) continue;
        for (int c = first; c < record.channels; ++c) delete[] std::exchange((record.*table)[c], nullptr);
    }
}

/// Copies every field but the host's block, the arrays and their two sizes.
void CopySettings(NONOISE settings, NONOISE& dst) {
    // `settings` is a copy, so it can take on what `dst` must keep; the assignment at the end then
    // writes those parts back unchanged.
    std::ranges::copy(dst.hostBlock, settings.hostBlock);
    PointAtArraysOf(dst, settings);
    settings.fftSize = dst.fftSize;
    settings.channels = dst.channels;
    dst = settings;
}

template <class T>
void CopyOrZero(const T* from, std::size_t count, T* to) {
    if (!from)
        std::fill_n(to, count, T{});
    else if (from != to)
        std::copy_n(from, count, to);
}

// The length comes from `src`, so the rows of `dst` must already have that FFT size.
void CopyChannel(const NONOISE& src, int from, NONOISE& dst, int to) {
    for (const auto table : kBinTables)
        CopyOrZero(src.*table ? (src.*table)[from] : nullptr, ArrayLength(src), (dst.*table)[to]);
    for (const auto array : kDcArrays) (dst.*array)[to] = src.*array ? (src.*array)[from] : 0;
}

// The sizes are set first because AllocateArrays() reads them. Any old pointers in `dst` are
// overwritten, not released.
void AllocateLike(const NONOISE& src, std::int16_t channels, NONOISE& dst) {
    dst.fftSize = src.fftSize;
    dst.channels = channels;
    AllocateArrays(&dst);
}

}  // namespace

void SetDefaultParameter(NONOISE* p) {
    p->curveOffset = 1.0;
    p->hostValue = -1;
    p->fftSize = 4096;
    p->maxFrames = 4000;
    p->overlap = 7;
    p->channels = 2;
    p->ratioExponent = 1.0;
    p->outputMode = 1;
    p->hostFlag2 = 1;
    p->hostFlag3 = 1;
    p->reductionDb = 40.0;
    p->smoothingPercent = 65.0;
}

void AllocateArrays(NONOISE* p) {
    PointAtArraysOf(NONOISE{}, *p);
    if (p->channels < 1) return;
    for (const auto array : kDcArrays) p->*array = new double[p->channels]{};
    for (const auto table : kBinTables) {
        p->*table = new double* [p->channels] {};
        for (int c = 0; c < p->channels; ++c) (p->*table)[c] = new double[ArrayLength(*p)]{};
    }
    p->curveAdjust = new float[ArrayLength(*p)]{};
}

void FreeArrays(NONOISE* p) {
    p->printValid = 0;
    if (p->channels == 0) return;
    FreeChannelsFrom(0, *p);
    for (const auto table : kBinTables) delete[](p->*table);
    for (const auto array : kDcArrays) delete[](p->*array);
    delete[] p->curveAdjust;
    PointAtArraysOf(NONOISE{}, *p);
}

void CopyNoNoise(const NONOISE* src, NONOISE* dst, bool allocate) {
    // With `allocate`, a self-copy would replace the arrays with zeroed ones before they were
    // read.
    if (src == dst) return;
    const bool fits = HasArrays(*dst) && dst->fftSize == src->fftSize && dst->channels == src->channels;
    // Comes before AllocateLike(), which overwrites the channel count that the release needs.
    // FreeArrays() also clears `printValid`, but CopySettings() then takes it from the source.
    if (!allocate && !fits) FreeArrays(dst);
    if (allocate || !fits) AllocateLike(*src, src->channels, *dst);

    CopySettings(*src, *dst);
    for (int c = 0; c < src->channels; ++c) CopyChannel(*src, c, *dst, c);
    // Without channels no arrays were created, so there is nothing to fill.
    if (dst->curveAdjust) CopyOrZero(src->curveAdjust, ArrayLength(*src), dst->curveAdjust);
}

NONOISE* CloneNoNoise(const NONOISE* src) {
    auto clone = std::make_unique<NONOISE>();
    CopyNoNoise(src, clone.get(), true);
    return clone.release();
}

void CopyMultiChannelNoNoiseToSingleChannelNoNoise(const NONOISE* src, NONOISE* dst, int channel,
                                                   bool allocate) {
    // The snapshot keeps the old sizes and pointers while `dst` changes. If both are one
    // two-channel record and `channel` is 1, without `allocate`, row 1 is copied onto row 0 and
    // then released.
    const NONOISE source = *src;  // `src` may be `dst`.
    if (dst->fftSize != source.fftSize) FreeArrays(dst);
    if (allocate || !HasArrays(*dst)) AllocateLike(source, 1, *dst);

    CopySettings(source, *dst);
    if (channel >= 0 && channel < source.channels) CopyChannel(source, channel, *dst, 0);
    CopyOrZero(source.curveAdjust, ArrayLength(source), dst->curveAdjust);
    FreeChannelsFrom(1, *dst);
    // The outer arrays may still be longer than one entry, which is harmless because delete[]
    // takes no count.
    dst->channels = 1;
}

}  // namespace dsp::nonoise
