/*
 * Hands out aligned blocks straight from operator new, and lets RecycledMemory own one and return
 * it when destroyed or assigned to.
 */
#include <kivcore/memory_recycler.h>

#include <new>
#include <utility>

namespace kivcore::utility {

void* MemoryRecycler::Allocate(std::size_t requestedSize, std::size_t& actualSize) {
    actualSize = requestedSize;
    return ::operator new (requestedSize, std::align_val_t{kAlignment});
}

// The alignment must match the one given to operator new.
void MemoryRecycler::Recycle(void* block, std::size_t /*actualSize*/) noexcept {
    ::operator delete (block, std::align_val_t{kAlignment});
}

RecycledMemory::RecycledMemory(std::size_t size) : requestedSize_(size) {
    block_ = MemoryRecycler::Allocate(size, actualSize_);
}

// The members start out null and 0, so the assignment has no block to give back.
RecycledMemory::RecycledMemory(RecycledMemory&& other) noexcept {
    *this = std::move(other);
}

RecycledMemory& RecycledMemory::operator=(RecycledMemory&& other) noexcept {
    // Otherwise a self-move would free the block and keep the pointer to it.
    if (this == &other) return *this;
    MemoryRecycler::Recycle(block_, actualSize_);
    block_ = std::exchange(other.block_, nullptr);
    requestedSize_ = std::exchange(other.requestedSize_, 0);
    actualSize_ = std::exchange(other.actualSize_, 0);
    return *this;
}

RecycledMemory::~RecycledMemory() {
    MemoryRecycler::Recycle(block_, actualSize_);
}

}  // namespace kivcore::utility
