#pragma once

#include <zerizizerid/ambisonics/ambisonics_filter_descriptor.h>
#include <zerizizerid/ambisonics/detail/spherical_point.h>

#include <array>
#include <memory>

namespace dsp::ambi {

inline constexpr int kNumEars = 2;

/// The responses of the left and the right ear, each with its last tap first.
using ReversedTaps = std::array<std::array<float, AmbisonicsFilterDescriptor::kNumTaps>, kNumEars>;

struct HrirEntry {
    bool IsFinite() const;

    SphericalPoint direction;
    ReversedTaps taps;
};

using HrirEntries = kivcore::utility::SmallBlockAllocator::vector<HrirEntry>;

/// Appends an entry for each point of the host's grid, with the elevations running fastest.
void buildHrirEntries(const AmbisonicsFilterDescriptor& descriptor, float*** left, float*** right,
                      HrirEntries& entries);

/// Head-related impulse responses, found by direction.
class HrirSet {
public:
    explicit HrirSet(HrirEntries entries);
    ~HrirSet();

    /// Throws std::out_of_range when the set is empty.
    const ReversedTaps& FindNearest(const SphericalPoint& direction) const;

private:
    struct Tree;

    std::unique_ptr<Tree> tree_;
    HrirEntries entries_;
};

}  // namespace dsp::ambi
