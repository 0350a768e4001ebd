// Replaces the global allocation functions of any program that uses an AllocationCounter. Every form
// is replaced, because the sanitizers' own versions do not forward to one another.
//
// A block of more than 4 GiB is refused, as on a host without the memory, so that a processor which asks for
// memory without bound fails its test with std::bad_alloc rather than take the machine's memory first.

#include <support/allocations.h>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

constexpr std::align_val_t kPlainAlignment{__STDCPP_DEFAULT_NEW_ALIGNMENT__};
constexpr std::size_t kLargestBlock = std::size_t{4} << 30;

thread_local std::int64_t allocationCount = 0;
thread_local std::int64_t liveBytes = 0;

#ifdef _WIN32

// The runtime cannot tell the size of an aligned block, so each block remembers the plain one it is in.
void*& EnclosingBlock(void* block) {
    return static_cast<void**>(block)[-1];
}

void* SystemAllocate(std::size_t bytes, std::size_t alignment) {
    std::size_t space = bytes + alignment;
    void* const enclosing = space < bytes ? nullptr : std::malloc(space);
    if (enclosing == nullptr) return nullptr;
    void* block = static_cast<void**>(enclosing) + 1;
    std::align(alignment, bytes, block, space);
    EnclosingBlock(block) = enclosing;
    return block;
}

std::size_t SystemSize(void* block) {
    return _msize(EnclosingBlock(block));
}

void SystemFree(void* block) {
    std::free(EnclosingBlock(block));
}

#else

// No header goes before the block: it would hide a read of element -1 from AddressSanitizer.
void* SystemAllocate(std::size_t bytes, std::size_t alignment) {
    void* block = nullptr;
    return posix_memalign(&block, alignment, bytes) == 0 ? block : nullptr;
}

std::size_t SystemSize(void* block) {
    return malloc_usable_size(block);
}

void SystemFree(void* block) {
    std::free(block);
}

#endif

void* TryAllocate(std::size_t bytes, std::align_val_t alignment = kPlainAlignment) noexcept {
    if (bytes > kLargestBlock) return nullptr;
    void* const block = SystemAllocate(std::max<std::size_t>(bytes, 1),
                                       static_cast<std::size_t>(std::max(alignment, kPlainAlignment)));
    if (block == nullptr) return nullptr;
    ++allocationCount;
    liveBytes += static_cast<std::int64_t>(SystemSize(block));
    return block;
}

void* Allocate(std::size_t bytes, std::align_val_t alignment = kPlainAlignment) {
    void* const block = TryAllocate(bytes, alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void Free(void* block) noexcept {
    if (block == nullptr) return;
    liveBytes -= static_cast<std::int64_t>(SystemSize(block));
    SystemFree(block);
}

using Size = std::size_t;
using Alignment = std::align_val_t;
using NoThrow = const std::nothrow_t&;

}  // namespace

// clang-format off
void* operator new(Size bytes) { return Allocate(bytes); }
void* operator new[](Size bytes) { return Allocate(bytes); }
void* operator new(Size bytes, Alignment alignment) { return Allocate(bytes, alignment); }
void* operator new[](Size bytes, Alignment alignment) { return Allocate(bytes, alignment); }
void* operator new(Size bytes, NoThrow) noexcept { return TryAllocate(bytes); }
void* operator new[](Size bytes, NoThrow) noexcept { return TryAllocate(bytes); }
void* operator new(Size bytes, Alignment alignment, NoThrow) noexcept { return TryAllocate(bytes, alignment); }
void* operator new[](Size bytes, Alignment alignment, NoThrow) noexcept { return TryAllocate(bytes, alignment); }

void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, Size) noexcept { Free(block); }
void operator delete[](void* block, Size) noexcept { Free(block); }
void operator delete(void* block, Alignment) noexcept { Free(block); }
void operator delete[](void* block, Alignment) noexcept { Free(block); }
void operator delete(void* block, Size, Alignment) noexcept { Free(block); }
void operator delete[](void* block, Size, Alignment) noexcept { Free(block); }
void operator delete(void* block, NoThrow) noexcept { Free(block); }
void operator delete[](void* block, NoThrow) noexcept { Free(block); }
void operator delete(void* block, Alignment, NoThrow) noexcept { Free(block); }
void operator delete[](void* block, Alignment, NoThrow) noexcept { Free(block); }
// clang-format on

namespace dsp::test {

AllocationCounter::AllocationCounter() : countAtStart_(allocationCount), bytesAtStart_(liveBytes) {}

std::int64_t AllocationCounter::Count() const {
    return allocationCount - countAtStart_;
}

std::int64_t AllocationCounter::NetBytes() const {
    return liveBytes - bytesAtStart_;
}

}  // namespace dsp::test
