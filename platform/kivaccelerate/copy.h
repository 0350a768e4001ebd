#pragma once

#include <kivcore/export.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

/// \file
/// Copies and fills, for any plain element type. See utility.h for the rules common to all operations.

namespace kivaccelerate::utility {

/// dst[i] = src[i]. The ranges may overlap in any way.
template <typename T>
void Move(std::size_t count, const T* src, T* dst) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (count != 0 && src != dst) std::memmove(dst, src, count * sizeof(T));
}

/// dst[i] = src[i], for ranges that are disjoint or identical.
template <typename T>
void Copy(std::size_t count, const T* src, T* dst) {
    Move(count, src, dst);
}

/// dst[i] = 0.
template <typename T>
void Zero(std::size_t count, T* dst) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (count != 0) std::memset(static_cast<void*>(dst), 0, count * sizeof(T));
}

/// dst[i] = value.
ZERIZIZERID_API void Set(std::size_t count, float* dst, float value);
ZERIZIZERID_API void Set(std::size_t count, double* dst, double value);

}  // namespace kivaccelerate::utility
