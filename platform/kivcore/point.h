#pragma once

namespace kivcore::geom {

/// A point of the plane.
template <class T>
struct PointT {
    T x{};
    T y{};

    friend constexpr bool operator==(const PointT&, const PointT&) = default;
};

}  // namespace kivcore::geom
