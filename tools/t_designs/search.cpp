/*
 * Finds spherical designs numerically: point sets on the unit sphere over which the harmonics of
 * degrees 1 up to the strength sum to zero. Random seeds are spread out, moved by Solve until the
 * residual of their symmetric images vanishes, then screened and rounded to six decimals. The
 * unknowns are the seeds alone, and Symmetry::Expand rebuilds the whole set whenever it is
 * measured. One Random serves the whole search, so the order of its draws affects the result.
 */
#include "search.h"

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <random>
#include <tuple>
#include <utility>

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

/// The standard fixes the engine's output but not that of its distributions, so none is used.
class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}

    // The engine yields 32-bit integers, so the result is exact and stays below 1.
    double Uniform() { return engine_() * 0x1p-32; }

    Point Direction() {
        const double z = 2 * Uniform() - 1;
        const auto horizontal = std::polar(std::sqrt(1 - z * z), 2 * std::numbers::pi * Uniform());
        return {horizontal.real(), horizontal.imag(), z};
    }

    Eigen::AngleAxisd Rotation() {
        const Point axis = Direction();
        return {2 * std::numbers::pi * Uniform(), axis};
    }

private:
    std::mt19937 engine_;
};

/// The real harmonics of a unit vector up to `maxDegree`, each of mean square 1, degree by degree.
VectorXd Harmonics(const Point& point, int maxDegree) {
    VectorXd values((maxDegree + 1) * (maxDegree + 1));
    std::complex<double> azimuthal = 1;
    double sectoral = 1;
    for (int m = 0; m <= maxDegree; ++m) {
        double legendre = sectoral;
        double previous = 0;
        for (int l = m; l <= maxDegree; ++l) {
            // For m = 0 both lines write the same element, and the real part must come second to
            // replace the zero. Degree 2 fills elements 4 to 8, with m = 0 at 6.
            values[l * l + l - m] = legendre * azimuthal.imag();
            values[l * l + l + m] = legendre * azimuthal.real();
            // step(l) is 0 at l = m, so the recurrence starts without an earlier term; step(l + 1)
            // is never 0, as l + 1 exceeds m.
            const auto step = [m](double n) { return std::sqrt((n * n - m * m) / (4 * n * n - 1)); };
            previous = std::exchange(legendre, (point.z() * legendre - step(l) * previous) / step(l + 1));
        }
        // The powers of x + iy carry the sine factor as well as the angle, so nothing is divided
        // by zero at the poles.
        azimuthal *= std::complex{point.x(), point.y()};
        sectoral *= std::sqrt((2 * m + 3.0) / (2 * m + 2) * (m == 0 ? 2 : 1));
    }
    return values;
}

/// The sums of the harmonics of degrees 1 to `strength`, all of which vanish on a design.
VectorXd Residual(const Points& points, int strength) {
    VectorXd sums = VectorXd::Zero((strength + 1) * (strength + 1));
    for (const Point& point : points) sums += Harmonics(point.normalized(), strength);
    // Degree 0 is constant and merely counts the points, so it is dropped: strength 5 leaves 36 -
    // 1 = 35 sums.
    return sums.tail(sums.size() - 1);
}

/// Moves `point` along the sphere, by a step given in two directions across it.
Point Moved(const Point& point, const Eigen::Vector2d& step) {
    // The same point gives the same two directions each time, so Solve steps along those that
    // Jacobian differentiated.
    const Point across = point.unitOrthogonal();
    return (point + step[0] * across + step[1] * point.cross(across)).normalized();
}

/// Random seeds, pushed apart as if all the points were charged.
Points WellSpreadSeeds(std::size_t count, const Symmetry& symmetry, Random& random) {
    constexpr int kRounds = 30;
    Points seeds(count);
    for (Point& seed : seeds) seed = random.Direction();
    for (int round = 0; round < kRounds; ++round) {
        const Points points = symmetry.Expand(seeds);
        const double stride = (1 - double(round) / kRounds) / std::sqrt(points.size());
        for (Point& seed : seeds) {
            Point force = Point::Zero();
            // The expanded points include the seed itself, which the distance test skips to avoid
            // dividing by zero.
            for (const Point& other : points)
                if (const double distance = (seed - other).norm(); distance > 1e-9)
                    force += (seed - other) / std::pow(distance, 3);
            seed = (seed + stride * (force - force.dot(seed) * seed).normalized()).normalized();
        }
    }
    return seeds;
}

// Central differences, with two columns for each seed: column 5 is the second direction of seed 2.
// The residual is a sum over points, so only the orbit of the moved seed counts; everything else,
// fixed points included, would cancel.
MatrixXd Jacobian(const Points& seeds, const Symmetry& symmetry, int strength) {
    constexpr double kDelta = 1e-6;
    const Symmetry orbitsOnly{symmetry.group, {}};
    MatrixXd jacobian(strength * (strength + 2), 2 * seeds.size());
    for (Eigen::Index column = 0; column < jacobian.cols(); ++column) {
        const auto residualAt = [&](double delta) {
            return Residual(
                orbitsOnly.Expand({Moved(seeds[column / 2], delta * Eigen::Vector2d::Unit(column % 2))}),
                strength);
        };
        jacobian.col(column) = (residualAt(kDelta) - residualAt(-kDelta)) / (2 * kDelta);
    }
    return jacobian;
}

/// Levenberg-Marquardt, which gives up in a local minimum.
std::optional<Points> Solve(Points seeds, const Symmetry& symmetry, int strength) {
    constexpr double kSolved = 1e-20;
    constexpr int kMaxSteps = 200;
    VectorXd residual = Residual(symmetry.Expand(seeds), strength);
    double damping = 1;
    for (int i = 0; i < kMaxSteps && damping < 1e8; ++i) {
        // Tested before stepping, since a set of fixed points alone, such as the 8 corners of a
        // cube, has no seeds to move.
        if (residual.squaredNorm() < kSolved) return symmetry.Expand(seeds);
        const MatrixXd jacobian = Jacobian(seeds, symmetry, strength);
        MatrixXd normal = jacobian.transpose() * jacobian;
        // Positive damping keeps the matrix positive definite, as the Cholesky factorisation
        // needs, even where columns of the Jacobian are dependent.
        normal.diagonal().array() += damping;
        const VectorXd step = normal.llt().solve(-jacobian.transpose() * residual);

        Points trial = seeds;
        for (std::size_t s = 0; s < seeds.size(); ++s) trial[s] = Moved(seeds[s], step.segment<2>(2 * s));
        const VectorXd trialResidual = Residual(symmetry.Expand(trial), strength);
        const bool better = trialResidual.squaredNorm() < residual.squaredNorm();
        // A failed step keeps the seeds and shortens the next one. From damping 1, 14 failures in
        // a row reach 4^14, about 2.7e8, and end the search.
        damping = better ? std::max(damping / 4, 1e-9) : damping * 4;
        if (better) std::tie(seeds, residual) = std::pair{trial, trialResidual};
    }
    return std::nullopt;
}

/// The mean of the Legendre polynomial over the products of all ordered pairs of points.
double LegendreMean(const Points& points, int degree) {
    double sum = 0;
    for (const Point& a : points) {
        for (const Point& b : points) {
            double previous = 0;
            double value = 1;
            for (int n = 0; n < degree; ++n)
                previous = std::exchange(value, ((2 * n + 1) * a.dot(b) * value - n * previous) / (n + 1));
            sum += value;
        }
    }
    return sum / double(points.size() * points.size());
}

// A seed that drifts onto a rotation axis of the group has coinciding images, which can still
// solve the equations.
bool AreDistinct(const Points& points) {
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if ((points[i] - points[j]).norm() < 0.01) return false;
    return true;
}

/// Whether the smallest singular value of the re-encoding matrix stays near its largest, also when
/// semi-normalisation weakens the high degrees.
bool DecodesWell(const Points& points, int order) {
    constexpr double kLeastRatio = 0.15;
    MatrixXd encoder((order + 1) * (order + 1), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) encoder.col(i) = Harmonics(points[i], order);
    for (int l = 0; l <= order; ++l) encoder.middleRows(l * l, 2 * l + 1) /= std::sqrt(2 * l + 1);
    // These are squared singular values, one for each point, hence the squared ratio below. More
    // points than the (order + 1)^2 harmonics would leave a zero among them and fail the test.
    const VectorXd squares =
        Eigen::SelfAdjointEigenSolver<MatrixXd>(encoder.transpose() * encoder).eigenvalues();
    return squares.minCoeff() >= kLeastRatio * kLeastRatio * squares.maxCoeff();
}

bool MeetsBounds(const Points& points, int strength) {
    for (int degree = 1; degree <= strength; ++degree)
        if (std::abs(LegendreMean(points, degree)) >= 9e-7) return false;
    return Residual(points, strength).lpNorm<Eigen::Infinity>() / double(points.size()) < 5e-6;
}

/// Rounding can use up the bounds, so other orientations are tried until one keeps them.
std::optional<Points> Round(const Points& exact, int strength, Random& random) {
    constexpr int kMaxOrientations = 200;
    // The solved orientation is tried first. Later ones each turn the exact points afresh, so
    // rounding errors do not build up.
    Eigen::AngleAxisd orientation = Eigen::AngleAxisd::Identity();
    for (int i = 0; i < kMaxOrientations; ++i, orientation = random.Rotation()) {
        Points points;

        // Adding 0 turns a negative zero into a positive one.
        for (const Point& point : exact)
            points.emplace_back((orientation * point * 1e6).array().round() / 1e6 + 0.0);
        if (MeetsBounds(points, strength)) return points;
    }
    return std::nullopt;
}

}  // namespace

Points FindDesign(int size, int strength, bool carriesLoudspeakers) {
    const Symmetry symmetry = SymmetryOf(size, strength);
    // This must divide evenly: 72 points of strength 11 are 12 fixed ones and (72 - 12) / 60 = 1
    // orbit.
    const std::size_t orbits = (size - symmetry.fixedPoints.size()) / symmetry.group.size();
    Random random(100 * size + strength);
    // Only a finished design ends the loop, so the arguments must allow one. The generator lives
    // outside it, so each retry draws new seeds.
    while (true) {
        const auto exact = Solve(WellSpreadSeeds(orbits, symmetry, random), symmetry, strength);
        // A mean near 0 at the next degree would make the design stronger than asked. Turning the
        // points changes none of these tests, so they can precede Round.
        if (!exact || !AreDistinct(*exact) || LegendreMean(*exact, strength + 1) < 2e-4) continue;
        if (carriesLoudspeakers && !DecodesWell(*exact, strength - 1)) continue;
        if (const auto rounded = Round(*exact, strength, random)) return *rounded;
    }
}
