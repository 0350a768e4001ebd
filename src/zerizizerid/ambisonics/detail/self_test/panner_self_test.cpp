/*
 * Compares two ways to the same sound: encoding a source and rotating the field, or rotating the
 * source and encoding it there. Both results are decoded to the same speaker layout, and the first
 * two speakers must agree. The case repeats this for each pairing of channel ordering and
 * normalization.
 */
#include <zerizizerid/ambisonics/detail/rotation.h>
#include <zerizizerid/ambisonics/detail/self_test/suites.h>

#include <Eigen/Geometry>

#include <memory>
#include <numbers>

namespace dsp::ambi::test {
namespace {

AmbisonicsSignal rotateSignal(const AmbisonicsSignal& in, const Eigen::Matrix3d& rotation) {
    return {in.ordering, in.normalization, in.flag, in.sampleRate,
            mixSamples(computeRotationMatrix(in, rotation), in)};
}

void rotatePoint(SphericalPoint& point, const Eigen::Matrix3d& rotation) {
    const Eigen::Vector3d rotated = rotation * Eigen::Vector3d(point.x, point.y, point.z);
    // Built anew through the constructor so that the angles follow; writing only x, y and z would
    // leave the old azimuth behind.
    point = {rotated.x(), rotated.y(), rotated.z()};
}

/// Rotating the field of a source must sound like moving the source.
void testRotation(ChannelOrdering ordering, Normalization normalization, int order) {
    const Eigen::Matrix3d rotation =
        Eigen::AngleAxisd(std::numbers::pi / 4, Eigen::Vector3d::UnitZ()).toRotationMatrix();
    // Starts at (0, -1, 0); the turn by +45 degrees takes it to azimuth -45 degrees, about (0.707,
    // -0.707, 0).
    VirtualSpeaker p = sineSource(-std::numbers::pi / 2);

    VirtualSpeakers speakers = designSpeakers(order);
    // Has to run before rotatePoint() below, which changes the direction of `p` in place.
    decodeToSpeakers(rotateSignal(encodedField(ordering, normalization, order, p), rotation), speakers);

    rotatePoint(p.direction, rotation);
    VirtualSpeakers rotSpeakers = designSpeakers(order);
    decodeToSpeakers(encodedField(ordering, normalization, order, p), rotSpeakers);

    AMBI_CHECK_NEAR((speakers[0].signal - rotSpeakers[0].signal).matrix().norm() / p.signal.matrix().norm(),
                    0, 1e-5, "Rotated right residual");
    AMBI_CHECK_NEAR((speakers[1].signal - rotSpeakers[1].signal).matrix().norm() / p.signal.matrix().norm(),
                    0, 1e-5, "Rotated left residual");
}

}  // namespace

class TestPanner {
public:
    void rotation() {
        for (const ChannelOrdering ordering : kOrderings)
            for (const Normalization normalization : kNormalizations)
                testRotation(ordering, normalization, 2);
    }
};

kivunittesting::TestSuite* createPannerSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>("Panner");
    suite->AddCase("Rotation", &TestPanner::rotation);
    // Until this release the unique_ptr frees the suite if adding a case throws.
    return suite.release();
}

}  // namespace dsp::ambi::test
