/*
 * Turns the host's grid of responses into entries with a unit direction and reversed taps, and
 * finds the entry closest to a given direction through a spatial tree. The tree stores positions
 * in entries_ rather than the taps, so entries_ must keep its order once the constructor has
 * filled the tree.
 */
#include <zerizizerid/ambisonics/detail/hrir_set.h>

// Boost.Geometry includes one of Boost's own deprecated headers.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace dsp::ambi {
namespace {

namespace geometry = boost::geometry;

// The nearest unit vector is the nearest direction. Boost's tree over spherical coordinates misses it now
// and then on a grid that goes all round the head.
using UnitVector = geometry::model::point<double, 3, geometry::cs::cartesian>;
using IndexedVector = std::pair<UnitVector, std::size_t>;

UnitVector VectorOf(const SphericalPoint& direction) {
    return {direction.x, direction.y, direction.z};
}

// Elevation turns about the y axis, so at azimuth 90 all elevations meet in (0, -1, 0). The result
// has length 1 whatever the angles.
SphericalPoint GridDirection(double azimuthDegrees, double elevationDegrees) {
    const double yaw = -azimuthDegrees * std::numbers::pi / 180;
    const double pitch = elevationDegrees * std::numbers::pi / 180;
    return {std::cos(pitch) * std::cos(yaw), std::sin(yaw), -std::sin(pitch) * std::cos(yaw)};
}

// Reads kNumTaps samples from each pointer, so both must have that many.
ReversedTaps Reversed(const float* left, const float* right) {
    ReversedTaps taps;
    std::reverse_copy(left, left + taps[0].size(), taps[0].begin());
    std::reverse_copy(right, right + taps[1].size(), taps[1].begin());
    return taps;
}

}  // namespace

// The direction is judged by its distance alone.
bool HrirEntry::IsFinite() const {
    const auto finite = [](float tap) { return std::isfinite(tap); };
    return std::isfinite(direction.distance) && std::ranges::all_of(taps[0], finite) &&
           std::ranges::all_of(taps[1], finite);
}

void buildHrirEntries(const AmbisonicsFilterDescriptor& descriptor, float*** left, float*** right,
                      HrirEntries& entries) {
    // The entries already present count too, because the grid is appended to them.
    entries.reserve(entries.size() + descriptor.kNumAzimuths * descriptor.kNumElevations);
    for (int i = 0; i < descriptor.kNumAzimuths; ++i)
        for (int j = 0; j < descriptor.kNumElevations; ++j)
            entries.push_back({GridDirection(descriptor.azimuths[i], descriptor.elevations[j]),
                               Reversed(left[i][j], right[i][j])});
}

// Defining the type here keeps Boost out of the header.
struct HrirSet::Tree : geometry::index::rtree<IndexedVector, geometry::index::quadratic<16, 4>> {};

HrirSet::HrirSet(HrirEntries entries) : tree_(std::make_unique<Tree>()), entries_(std::move(entries)) {
    // The parameter has been moved from by now, so the loop must read the member.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        tree_->insert(IndexedVector{VectorOf(entries_[i].direction), i});
}

// Stands here because unique_ptr can delete a Tree only where that type is complete.
HrirSet::~HrirSet() = default;

const ReversedTaps& HrirSet::FindNearest(const SphericalPoint& direction) const {
    IndexedVector nearest;
    // At most one result is asked for, so the address of a single object can serve as the output
    // iterator. The reference returned below lives as long as the set.
    if (tree_->query(geometry::index::nearest(VectorOf(direction), 1), &nearest) == 0)
        throw std::out_of_range("invalid vector<T> subscript");
    return entries_[nearest.second].taps;
}

}  // namespace dsp::ambi
