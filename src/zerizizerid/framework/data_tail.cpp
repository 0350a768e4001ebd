/*
 * Reduces the multi-channel history store to a single channel for DataTail1D, whose channel is
 * created on first need because a default-constructed object has none.
 */
#include <zerizizerid/framework/data_tail.h>

namespace dsp {

DataTail::DataTail(int numChannels, int maxBlockSize) {
    SetMode(numChannels, 0, maxBlockSize);
}

DataTail::~DataTail() = default;

DataTail1D::DataTail1D(int maxBlockSize) {
    SetMode(maxBlockSize);
}

DataTail1D::~DataTail1D() = default;

void DataTail1D::ChangeBufferSize(int maxBlockSize) {
    // The channel has to exist before the store is resized.
    EnsureArray();
    HistoryStore::ChangeBufferSize(maxBlockSize);
}

void DataTail1D::SetTailMode(int maxBlockSize, int tailSize, bool reset) {
    HistoryStore::SetTailMode(1, 0, maxBlockSize, tailSize, reset);
}

void DataTail1D::SetMode(int maxBlockSize) {
    SetTailMode(maxBlockSize, 0, true);
}

void DataTail1D::ReserveMemory(int size) {
    EnsureArray();
    HistoryStore::ReserveMemory(1, size);
}

void DataTail1D::EnsureArray() {
    // An existing channel is left alone, so its samples and mode survive.
    if (!HasArray()) SetTailMode(0, 0, false);
}

}  // namespace dsp
