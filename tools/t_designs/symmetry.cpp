/*
 * Builds finite symmetry groups as lists of matrices and picks one for a given size and strength.
 * Each group is grown from a few generators, optionally with the orbit of a point on an axis as
 * fixed points. Expand then turns a few seeds into the full point set.
 */
#include "symmetry.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <numbers>
#include <utility>

namespace {

using Matrix = Eigen::Matrix3d;
using Group = std::vector<Matrix>;

const Point kCubeCorner = Point{1, 1, 1}.normalized();
// This axis has to match the cube corner, which lies over the centre of a face of the same
// icosahedron; a mismatched pair could generate rotations without end.
const Point kIcosahedronVertex = Point{0, 1, std::numbers::phi}.normalized();

// The tolerance absorbs rounding, without which products equal in theory would pile up as new
// items.
template <class T>
void AddIfNew(std::vector<T>& items, const T& item) {
    if (std::ranges::none_of(items, [&](const T& known) { return known.isApprox(item, 1e-9); }))
        items.push_back(item);
}

Matrix Turn(int fold, const Point& axis) {
    return Eigen::AngleAxisd(2 * std::numbers::pi / fold, axis).toRotationMatrix();
}

// The group grows while it is scanned, until no product is new, so the generators must span a
// finite group. The identity is always in it.
Group GeneratedBy(const Group& generators) {
    Group group{Matrix::Identity()};
    for (std::size_t i = 0; i < group.size(); ++i)
        for (const Matrix& generator : generators) AddIfNew<Matrix>(group, generator * group[i]);
    return group;
}

Group Dihedral(int fold) {
    return GeneratedBy({Turn(fold, Point::UnitZ()), Turn(2, Point::UnitX())});
}

// Elements that leave the point in place give duplicates, which are dropped: a cube corner has 24
// / 3 = 8 images under the cubic group.
Symmetry WithOrbitOf(const Group& group, const Point& onAxis) {
    Symmetry symmetry{group, {}};
    for (const Matrix& element : group) AddIfNew<Point>(symmetry.fixedPoints, element * onAxis);
    return symmetry;
}

}  // namespace

Points Symmetry::Expand(const Points& seeds) const {
    Points points;
    for (const Point& seed : seeds)
        for (const Matrix& element : group) points.push_back(element * seed);
    points.insert(points.end(), fixedPoints.begin(), fixedPoints.end());
    return points;
}

Symmetry SymmetryOf(int size, int strength) {
    const Group tetrahedral = GeneratedBy({Turn(3, kCubeCorner), Turn(2, Point::UnitZ())});
    const Group cubic = GeneratedBy({Turn(3, kCubeCorner), Turn(4, Point::UnitZ())});
    const Group icosahedral = GeneratedBy({Turn(3, kCubeCorner), Turn(5, kIcosahedronVertex)});

    // For each pair, the size less the fixed points must be a multiple of the group's order: 100 -
    // 4 = 8 * 12.
    const struct {
        Symmetry symmetry;
        std::vector<std::pair<int, int>> designs;
    } choices[] = {
        {{tetrahedral, {}},
         {{36, 8},
          {48, 9},
          {60, 10},
          {84, 12},
          {96, 13},
          {108, 14},
          {120, 15},
          {132, 15},
          {144, 16},
          {156, 17},
          {180, 18},
          {204, 19},
          {216, 20},
          {240, 21}}},
        {WithOrbitOf(tetrahedral, kCubeCorner), {{16, 5}, {40, 8}, {100, 13}}},
        {{cubic, {}}, {{24, 7}}},
        {WithOrbitOf(cubic, Point::UnitX()), {{30, 7}}},
        {WithOrbitOf(cubic, kCubeCorner), {{8, 3}, {32, 7}}},
        {WithOrbitOf(icosahedral, kIcosahedronVertex), {{72, 11}}},
        {{GeneratedBy({-Matrix::Identity()}), {}}, {{70, 11}, {94, 13}}},
        {{Dihedral(3), {}}, {{18, 5}}},
        {WithOrbitOf(Dihedral(3), Point::UnitZ()), {{14, 4}}},
        {WithOrbitOf(Dihedral(4), Point::UnitZ()), {{98, 13}}},
        {WithOrbitOf(Dihedral(6), Point::UnitZ()), {{50, 9}}},
        {{GeneratedBy({Turn(3, Point::UnitZ())}), {}}, {{87, 12}}},
    };
    for (const auto& choice : choices)
        if (std::ranges::count(choice.designs, std::pair{size, strength}) > 0) return choice.symmetry;
    // With the identity alone, every point is its own seed.
    return {GeneratedBy({}), {}};
}
