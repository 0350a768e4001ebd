#pragma once

#include <kivcore/small_block_allocator.h>

#include <cmath>

namespace dsp::ambi {

/// A direction, in Cartesian and in spherical form at once.
struct SphericalPoint {
    /// The stored coordinates are those that the angles give back, so they equal the arguments to rounding.
    SphericalPoint(double front, double left, double up) : x(front), y(left), z(up) {
        cartesianToSpherical();
        sphericalToCartesian();
    }

    void cartesianToSpherical() {
        azimuth = std::atan2(y, x);
        elevation = std::atan2(z, std::sqrt(x * x + y * y));
        distance = std::sqrt(x * x + y * y + z * z);
    }

    void sphericalToCartesian() {
        x = std::cos(azimuth) * distance * std::cos(elevation);
        y = std::sin(azimuth) * distance * std::cos(elevation);
        z = distance * std::sin(elevation);
    }

    double x;
    double y;
    double z;
    double azimuth = 0;    ///< Radians from +x toward +y.
    double elevation = 0;  ///< Radians above the x-y plane.
    double distance = 0;
};

using Directions = kivcore::utility::SmallBlockAllocator::vector<SphericalPoint>;

}  // namespace dsp::ambi
