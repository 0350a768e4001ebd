#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace kivaccelerate {

/// One cache line, which is also the widest vector register.
inline constexpr std::size_t kAlignmentBytes = 64;

/// A standard allocator whose blocks start on a multiple of kAlignmentBytes.
template <typename T>
struct AlignedAllocator {
    using value_type = T;

    AlignedAllocator() = default;
    template <typename U>
    constexpr AlignedAllocator(const AlignedAllocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t{kAlignmentBytes}));
    }

    void deallocate(T* block, std::size_t) noexcept {
        ::operator delete (block, std::align_val_t{kAlignmentBytes});
    }

    friend bool operator==(const AlignedAllocator&, const AlignedAllocator&) { return true; }
};

/// Storage for samples and spectra. The kernels accept any address, but run fastest on these.
template <typename T>
using AlignedVector = std::vector<T, AlignedAllocator<T>>;

}  // namespace kivaccelerate
