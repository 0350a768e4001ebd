/*
 * Encodes a sine source into a field, decodes the field to virtual loudspeakers and expects their
 * plain sum to give the source back. The sum can be used because the harmonic of order 0 has the
 * same value in each direction, so signals that reproduce that channel must add up to the source.
 * The check does not look at how the signal is shared among the loudspeakers.
 */
#include <zerizizerid/ambisonics/detail/self_test/suites.h>

#include <memory>
#include <numbers>

namespace dsp::ambi::test {
namespace {

constexpr double kSourceAzimuth = std::numbers::pi / 8;
constexpr const char* kLabel = "Encode decode relative residual norm";

/// How far the loudspeakers' signals are from adding up to the source, relative to the source.
float decodedResidual(const AmbisonicsSignal& field, VirtualSpeakers speakers, const VirtualSpeaker& source) {
    decodeToSpeakers(field, speakers);
    Eigen::ArrayXf sum = Eigen::ArrayXf::Zero(source.signal.size());
    for (const VirtualSpeaker& speaker : speakers) sum += speaker.signal;
    return (source.signal - sum).matrix().norm() / source.signal.matrix().norm();
}

void testEncodeDecodeSimple(ChannelOrdering ordering, Normalization normalization, int order) {
    const VirtualSpeaker source = sineSource(kSourceAzimuth);
    const AmbisonicsSignal field = encodedField(ordering, normalization, order, source);
    // Only order 0 and the y harmonic differ from zero at these two points. A source at y = sin(pi
    // / 8), about 0.38, is matched in both by 0.31 of it on the right and 0.69 on the left, which
    // add up to 1.
    const VirtualSpeakers rightAndLeft{{.direction = {0, -1, 0}}, {.direction = {0, 1, 0}}};
    const float norm = decodedResidual(field, rightAndLeft, source);
    AMBI_CHECK_NEAR(norm, 0, 1e-5, kLabel);
}

void testEncodeDecodeTDesign(ChannelOrdering ordering, Normalization normalization, int order) {
    const VirtualSpeaker source = sineSource(kSourceAzimuth);
    const AmbisonicsSignal field = encodedField(ordering, normalization, order, source);
    const float norm = decodedResidual(field, designSpeakers(order), source);
    AMBI_CHECK_NEAR(norm, 0, 1e-5, kLabel);
}

}  // namespace

class TestEncodeDecode {
public:
    void basic() {
        for (const ChannelOrdering ordering : kOrderings)
            for (const Normalization normalization : kNormalizations)
                testEncodeDecodeSimple(ordering, normalization, 1);
    }

    // Order 3 is the highest that MAX_N supports, so the three cases can share it.
    void tDesignMaxN() { testEncodeDecodeTDesign(ACN, MAX_N, 3); }
    void tDesignSN3D() { testEncodeDecodeTDesign(ACN, SN3D, 3); }
    void tDesignN3D() { testEncodeDecodeTDesign(ACN, N3D, 3); }
};

kivunittesting::TestSuite* createEncodeDecodeSuite() {
    auto suite = std::make_unique<kivunittesting::TestSuite>("EncodeDecode");
    suite->AddCase("Basic", &TestEncodeDecode::basic);
    suite->AddCase("TDesignMaxN", &TestEncodeDecode::tDesignMaxN);
    suite->AddCase("TDesignSN3D", &TestEncodeDecode::tDesignSN3D);
    suite->AddCase("TDesignN3D", &TestEncodeDecode::tDesignN3D);
    return suite.release();
}

}  // namespace dsp::ambi::test
