#pragma once

#include <vector>

namespace kivcore::utility {

/// Names the containers that carry lists across the library's interface. They use standard
/// allocation, whose small-block pools are as good as any we could keep.
struct SmallBlockAllocator {
    template <class T>
    using vector = std::vector<T>;
};

}  // namespace kivcore::utility
