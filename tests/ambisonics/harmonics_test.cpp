/*
 * Checks channel numbering, harmonics, rotation and decoding against formulas worked out here.
 * Harmonics are compared with Cartesian closed forms up to order 2 and with a long double Legendre
 * form from order 3, built from Legendre(), Scale() and DegreeAt(). The later tests rest on
 * Encoded(): a rotated field must equal the field encoded from the rotated direction, and a
 * decoded one must share its gain among the loudspeakers.
 */
#include "fields.h"

#include <zerizizerid/ambisonics/detail/decoder_matrix.h>
#include <zerizizerid/ambisonics/detail/rotation.h>

#include <gtest/gtest.h>
#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>

#include <cmath>
#include <numbers>
#include <utility>

namespace dsp::ambi {
namespace {

using dsp::test::Random;

TEST(Channels, OrderingsFollowTheirPatternsAndRoundTrip) {
    // The ordering itself picks the row, so the rows must stay in the sequence of the enumerators'
    // values. They cover orders 0 to 3; higher channels are checked by the round trip alone.
    const int degrees[3][16] = {{0, 1, -1, 0, 0, 1, -1, 2, -2, 0, 1, -1, 2, -2, 3, -3},
                                {0, 1, -1, 0, 2, -2, 1, -1, 0, 3, -3, 2, -2, 1, -1, 0},
                                {0, -1, 0, 1, -2, -1, 0, 1, 2, -3, -2, -1, 0, 1, 2, 3}};
    for (const ChannelOrdering ordering : {FM, SID, ACN}) {
        for (int index = 0; index < 21 * 21; ++index) {
            int order = 0, degree = 0, back = 0;
            indToDegreeOrder(index, ordering, order, degree);
            degreeOrderToInd(back, ordering, order, degree);
            // Order l fills the indices from l² to (l + 1)² - 1: the root of 8 truncates to 2, and
            // that of 9 is 3.
            EXPECT_EQ(order, static_cast<int>(std::sqrt(index)));
            EXPECT_EQ(back, index);
            EXPECT_TRUE(index >= 16 || degree == degrees[ordering][index]) << ordering << ' ' << index;
        }
    }
}

TEST(Channels, RefuseWhatTheConventionsDoNotDefine) {
    int index = 0;
    EXPECT_THROW(degreeOrderToInd(index, SID, 0, 1), std::runtime_error);
    EXPECT_THROW(degreeOrderToInd(index, FM, 1, 2), std::runtime_error);
    // Under FM a degree beyond the order is refused at order 1 yet accepted at order 0.
    EXPECT_NO_THROW(degreeOrderToInd(index, FM, 0, 5));
    EXPECT_THROW(normalizationFactor(0, SN3D, ChannelOrdering{3}), std::runtime_error);
    // Index 16 is the first channel of order 4, one past the orders that MAX_N covers.
    EXPECT_THROW(normalizationFactor(16, MAX_N, ACN), std::runtime_error);
    // An unknown normalization gives a factor of 1, whereas an unknown ordering throws.
    EXPECT_EQ(normalizationFactor(8, Normalization{3}, ACN), 1);
}

TEST(Harmonics, MatchTheClosedFormsOfTheFirstOrders) {
    const Eigen::Vector3d d = Eigen::Vector3d(1, -2, 3).normalized();
    const double x = d.x(), y = d.y(), z = d.z(), root3 = std::numbers::sqrt3;
    Eigen::VectorXd want(9);
    // In ACN sequence, where the first-order channels run y, z, x.
    want << 1, y, z, x, root3 * x * y, root3 * y * z, (3 * z * z - 1) / 2, root3 * x * z,
        root3 * (x * x - y * y) / 2;
    EXPECT_LT((Encoded(FormatOf(2), d) - want).norm(), 1e-14);
    // FM puts x in channel 1, where ACN has y, so this checks the ordering together with the
    // orthonormal scale.
    EXPECT_NEAR(Encoded(FormatOf(1, FM, N3D), d)[1], std::sqrt(0.75 / std::numbers::pi) * x, 1e-15);
}

/// The associated Legendre function of degree `l` and order `m` at x, by the upward recurrence in l. It
/// starts from (2m - 1)!! (1 - x²)^(m/2), without the Condon-Shortley phase, so that the first-order function
/// of order 1 is cos(elevation) and the sectoral harmonics are positive toward azimuth 0.
long double Legendre(int l, int m, long double x) {
    long double below = 0;
    long double value = std::pow(1 - x * x, m / 2.0L);
    for (int k = 1; k <= m; ++k) value *= 2 * k - 1;
    // The new value is computed from both old ones before exchange() moves the old value into
    // below. For l = 2 and m = 0 the first pass gives x and the second (3x² - 1) / 2.
    for (int k = m + 1; k <= l; ++k)
        below = std::exchange(value, ((2 * k - 1) * x * value - (k + m - 1) * below) / (k - m));
    return value;
}

long double Factorial(int n) {
    return n <= 1 ? 1 : n * Factorial(n - 1);
}

/// The scale of a harmonic: Schmidt's semi-normalisation, its orthonormal form, or the Furse-Malham weights
/// of order 3 on top of Schmidt's, which bring the peak of every channel but the first to 1.
long double Scale(Normalization normalization, int l, int m) {
    const long double schmidt = std::sqrt((m == 0 ? 1 : 2) * Factorial(l - m) / Factorial(l + m));
    if (normalization == SN3D) return schmidt;
    if (normalization == N3D) return schmidt * std::sqrt((2 * l + 1) / (4 * std::numbers::pi_v<long double>));
    // Indexed by degree and valid for l = 3 alone; the caller keeps to that by starting at order 3
    // and ending MAX_N there.
    const long double furseMalham3[] = {1, std::sqrt(45.0L / 32), 3 / std::sqrt(5.0L), std::sqrt(8.0L / 5)};
    return furseMalham3[m] * schmidt;
}

/// The degree at `position` among the 2l + 1 channels of order l >= 2.
int DegreeAt(ChannelOrdering ordering, int l, int position) {
    const int pair = (position + 1) / 2;
    switch (ordering) {
        case FM: return position % 2 == 1 ? pair : -pair;
        // For l = 3 the positions 0 to 6 give 3, -3, 2, -2, 1, -1, 0. The zero degree comes last
        // and needs its own case, as position / 2 pairs up the others.
        case SID: return position == 2 * l ? 0 : (position % 2 == 0 ? 1 : -1) * (l - position / 2);
        default: return position - l;
    }
}

TEST(Harmonics, MatchTheLegendreFormFromOrderThreeToSix) {
    const std::pair<double, double> azimuthElevations[] = {{0.3, 0.5}, {-2.2, -0.9}, {2.9, 1.2}, {1.1, 0}};
    for (const Normalization normalization : {MAX_N, SN3D, N3D}) {
        const int highest = normalization == MAX_N ? 3 : 6;
        for (const ChannelOrdering ordering : {FM, SID, ACN}) {
            const AmbisonicsSignal format = FormatOf(highest, ordering, normalization);
            for (const auto& [azimuth, elevation] : azimuthElevations) {
                SphericalPoint direction(1, 0, 0);
                // Assigning the angles leaves x, y and z at (1, 0, 0), so the match depends on the
                // harmonics being computed from the angles.
                direction.azimuth = azimuth;
                direction.elevation = elevation;
                const Eigen::VectorXd harmonics = computeSphericalHarmonics(format, direction);
                for (int l = 3; l <= highest; ++l) {
                    for (int position = 0; position <= 2 * l; ++position) {
                        const int m = DegreeAt(ordering, l, position);
                        const int n = std::abs(m);
                        // A negative degree marks the sine harmonic of its pair; Scale() and
                        // Legendre() take the absolute degree.
                        const long double turn = m < 0 ? std::sin(n * azimuth) : std::cos(n * azimuth);
                        const long double want =
                            Scale(normalization, l, n) * Legendre(l, n, std::sin(elevation)) * turn;
                        EXPECT_NEAR(harmonics[l * l + position], want, 1e-12)
                            << normalization << ' ' << ordering << ' ' << l << ' ' << m << " at " << azimuth;
                    }
                }
            }
        }
    }
}

TEST(Harmonics, ObeyTheAdditionTheorem) {
    Random random;
    for (int trial = 0; trial < 20; ++trial) {
        const Eigen::Vector3d a = RandomDirection(random), b = RandomDirection(random);
        const Eigen::VectorXd products = Encoded(FormatOf(10), a).cwiseProduct(Encoded(FormatOf(10), b));
        // Under SN3D the products within one order sum to the Legendre polynomial of the cosine
        // between the directions. For l = 1 that is the plain dot product of a and b.
        for (int l = 0; l <= 10; ++l)
            EXPECT_NEAR(products.segment(l * l, 2 * l + 1).sum(), std::legendre(l, a.dot(b)), 1e-12);
    }
}

TEST(Harmonics, MaxNChannelsPeakAtOne) {
    Random random;
    Eigen::VectorXd peaks = Eigen::VectorXd::Zero(16);
    // Random directions come close to a peak without quite hitting it, which is why the tolerance
    // below is as wide as 2e-3.
    for (int i = 0; i < 20000; ++i)
        peaks = peaks.cwiseMax(Encoded(FormatOf(3, FM, MAX_N), RandomDirection(random)).cwiseAbs());
    for (int c = 0; c < 16; ++c) EXPECT_NEAR(peaks[c], c == 0 ? std::sqrt(0.5) : 1, 2e-3) << c;
}

TEST(Rotation, MovesAPlaneWaveToTheRotatedDirection) {
    Random random;
    for (const Normalization normalization : {MAX_N, SN3D, N3D}) {
        for (int order = 0; order <= (normalization == MAX_N ? 3 : 10); ++order) {
            for (const ChannelOrdering ordering : {FM, SID, ACN}) {
                const AmbisonicsSignal format = FormatOf(order, ordering, normalization);
                const Eigen::Vector3d axis = RandomDirection(random), source = RandomDirection(random);
                const Eigen::Matrix3d rotation =
                    Eigen::AngleAxisd(random.Uniform(0, 6), axis).toRotationMatrix();
                const Eigen::VectorXd field = Encoded(format, source);
                const Eigen::VectorXd rotated = computeRotationMatrix(format, rotation) * field;
                // The bound scales with the field, whose norm depends on order and normalization:
                // under SN3D it is sqrt(order + 1), or 2 at order 3.
                EXPECT_LT((rotated - Encoded(format, rotation * source)).norm(), 2e-5 * field.norm())
                    << order;
            }
        }
    }
}

TEST(DecoderMatrix, SharesASourceAmongTheLoudspeakers) {
    Random random;
    for (const Normalization normalization : {MAX_N, SN3D, N3D}) {
        for (int order = 0; order <= (normalization == MAX_N ? 3 : 10); ++order) {
            SCOPED_TRACE(order);
            const AmbisonicsSignal format = FormatOf(order, normalization == MAX_N ? FM : ACN, normalization);
            const Directions& speakers = virtualSpeakersFor(format);
            const MixMatrix decoder = computeDecoderMatrix(format, speakers);

            // Decoding after encoding is a projection, whose trace is its rank.
            const Eigen::MatrixXd encoder = computeSphericalHarmonicsMatrix(format, speakers);
            // Both matrices have a row per loudspeaker and a column per channel, so the sum of
            // entrywise products is the trace of decoder times transposed encoder, without forming
            // that product.
            const double rank = decoder.cwiseProduct(encoder).sum();
            // Order 2 is the exception to full rank: it has 9 channels, but a rank of 8 is
            // expected.
            EXPECT_NEAR(rank, order == 2 ? 8 : std::min(decoder.rows(), decoder.cols()), 1e-9);
            // The product of the two largest singular values serves as a condition number; a large
            // one would mean that small errors in a field grow into large loudspeaker gains.
            EXPECT_LE(Eigen::MatrixXd(decoder).operatorNorm() * encoder.operatorNorm(), 10)
                << "ill-conditioned";

            for (int trial = 0; trial < 100; ++trial) {
                const Eigen::Vector3d source = RandomDirection(random);
                const Eigen::VectorXd gains = decoder * Encoded(format, source);
                EXPECT_NEAR(gains.sum(), 1, 2e-5);
                EXPECT_LT(gains.cwiseAbs().maxCoeff(), 1.1);
                if (order != 1) continue;
                for (int s = 0; s < 4; ++s)
                    EXPECT_NEAR(gains[s], (1 + 3 * source.dot(VectorOf(speakers[s]))) / 4, 1e-5);
            }
        }
    }
}

}  // namespace
}  // namespace dsp::ambi
