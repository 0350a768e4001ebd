#pragma once

#include <kivcore/export.h>

#include <cstddef>

namespace kivcore::utility {

/// The source of large sample blocks. Safe to call from any thread.
class ZERIZIZERID_API MemoryRecycler {
public:
    /// Every block starts on a cache line.
    static constexpr std::size_t kAlignment = 64;

    /// Returns an uninitialised block of `actualSize` bytes, at least `requestedSize`.
    /// Throws std::bad_alloc when there is none.
    static void* Allocate(std::size_t requestedSize, std::size_t& actualSize);

    /// Takes back a block of Allocate(). Null is ignored.
    static void Recycle(void* block, std::size_t actualSize) noexcept;
};

/// Owns one block of the recycler, or nothing.
class ZERIZIZERID_API RecycledMemory {
public:
    RecycledMemory() = default;

    /// An uninitialised block of `size` bytes.
    explicit RecycledMemory(std::size_t size);

    RecycledMemory(RecycledMemory&& other) noexcept;
    RecycledMemory& operator=(RecycledMemory&& other) noexcept;
    ~RecycledMemory();

    /// Null when no block is held.
    void* GetPointer() const { return block_; }

    /// The size that was asked for, in bytes; 0 when no block is held.
    std::size_t GetSize() const { return requestedSize_; }

private:
    void* block_ = nullptr;
    std::size_t requestedSize_ = 0;
    std::size_t actualSize_ = 0;
};

}  // namespace kivcore::utility
