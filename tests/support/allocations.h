#pragma once

#include <cstdint>

namespace dsp::test {

/// Watches what the calling thread allocates through `operator new`, in all its forms, from the
/// moment the counter is made. Counters may overlap. RunInBlocks() and Signal::Pointers() allocate,
/// so take channel pointers beforehand.
class AllocationCounter {
public:
    AllocationCounter();

    /// The number of allocations, freed or not.
    std::int64_t Count() const;

    /// Bytes allocated less bytes freed: shows memory that grows with the stream.
    std::int64_t NetBytes() const;

private:
    std::int64_t countAtStart_;
    std::int64_t bytesAtStart_;
};

/// The number of allocations that `action()` makes.
template <class Action>
std::int64_t CountAllocations(Action&& action) {
    const AllocationCounter counter;
    action();
    return counter.Count();
}

}  // namespace dsp::test
