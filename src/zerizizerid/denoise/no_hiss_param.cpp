/*
 * Creates, releases and copies the arrays behind a NOHISS record, whose other fields travel by
 * plain struct assignment. The three array pointers move as a group, so settings from one record
 * can be joined with arrays from another. CopyParameter() relies on this: it fills a local record
 * that holds either the destination's arrays or new ones, and assigns it to the destination at the
 * end.
 */
#include <zerizizerid/denoise/no_hiss_param.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace dsp::nohiss {
namespace {

// A negative FFT size counts as 0; converted directly, it would become a huge unsigned length.
std::size_t ArrayLength(const NOHISS& record) {
    return std::max(record.fftSize, 0);
}

bool HasArraysFor(const NOHISS& record, const NOHISS& sizes) {
    return record.fftSize == sizes.fftSize && record.channels == sizes.channels && record.bandLevelDb &&
           record.capturedFloor && record.floor;
}

NOHISS WithArraysOf(const NOHISS& owner, NOHISS settings) {
    settings.bandLevelDb = owner.bandLevelDb;
    settings.capturedFloor = owner.capturedFloor;
    settings.floor = owner.floor;
    return settings;
}

template <class T>
void AllocateTable(T**& table, const NOHISS& sizes) {
    table = new T* [sizes.channels] {};
    for (int c = 0; c < sizes.channels; ++c) table[c] = new T[ArrayLength(sizes)]{};
}

template <class T>
void FreeTable(T**& table, int channels) {
    // `channels` must be the count the table was created with. A null table skips the loop, and
    // the pointer is left null, so a second call does nothing.
    for (int c = 0; table && c < channels; ++c) delete[] table[c];
    delete[] std::exchange(table, nullptr);
}

template <class T>
void CopyRow(T* const* table, int channel, std::size_t length, T* to) {
    // A missing row reads as zeros. A row that is its own destination is skipped, since
    // std::copy_n does not allow that overlap.
    if (!table || !table[channel])
        std::fill_n(to, length, T{});
    else if (table[channel] != to)
        std::copy_n(table[channel], length, to);
}

}  // namespace

void SetDefaultParameter(NOHISS* p) {
    *p = WithArraysOf(*p, {.hostLevel = 8,
                           .fftSize = 4096,
                           .hostValue = 32,
                           .overlap = 5,
                           .sampleRate = 44100,
                           .channels = 2,
                           .frameCount = 0,
                           .transitionDb = 7,
                           .outputMode = 1,
                           .reductionDb = 24,
                           .smoothingPercent = 65,
                           .hostValue2 = 14});
}

void AllocateArrays(NOHISS* p) {
    *p = WithArraysOf({}, *p);
    if (p->channels < 1) return;
    p->bandLevelDb = new float[p->channels]{};
    AllocateTable(p->capturedFloor, *p);
    AllocateTable(p->floor, *p);
}

void FreeArrays(NOHISS* p) {
    if (p->channels == 0) return;
    delete[] std::exchange(p->bandLevelDb, nullptr);
    FreeTable(p->capturedFloor, p->channels);
    FreeTable(p->floor, p->channels);
}

void CopyParameter(const NOHISS* src, NOHISS* dst) {
    const bool reuse = HasArraysFor(*dst, *src);
    NOHISS copy = WithArraysOf(*dst, *src);
    // AllocateArrays() drops the pointers in `copy` only, so `dst` still owns its old arrays. For
    // example, going from 2 channels to 1 fills a new one-row table before the two old rows are
    // released.
    if (!reuse) AllocateArrays(&copy);
    for (int c = 0; c < copy.channels; ++c) {
        copy.bandLevelDb[c] = src->bandLevelDb ? src->bandLevelDb[c] : 0;
        CopyRow(src->capturedFloor, c, ArrayLength(copy), copy.capturedFloor[c]);
        CopyRow(src->floor, c, ArrayLength(copy), copy.floor[c]);
    }

    // Last, because `src` may point into these arrays.
    if (!reuse) FreeArrays(dst);
    *dst = copy;
}

}  // namespace dsp::nohiss
