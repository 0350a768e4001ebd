#pragma once

#include <Eigen/Core>

#include <vector>

using Point = Eigen::Vector3d;
using Points = std::vector<Point>;

/// A group under which a design is to be invariant, and the points of it that lie on the group's axes.
struct Symmetry {
    std::vector<Eigen::Matrix3d> group;
    Points fixedPoints;

    /// The images of each of `seeds`, then the fixed points.
    Points Expand(const Points& seeds) const;
};

/// The symmetry with which the design of `size` points and that strength is found; for most, none.
Symmetry SymmetryOf(int size, int strength);
