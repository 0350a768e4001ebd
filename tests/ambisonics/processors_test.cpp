/*
 * Tests the panner and the binauralizer from outside, by feeding them plane waves or noise and
 * comparing the result with a direction, a direct convolution or another instance. Both hold an
 * orientation that glides toward the angle given with a block; the binauralizer also holds a
 * response set and a tail. Many cases therefore turn on the order of Load(), Resume(), Reset() and
 * processing, and on which of these leaves a piece of state alone.
 */
#include "fields.h"

#include <ambisonics/hrir_grid.h>
#include <support/measures.h>
#include <support/twins.h>
#include <zerizizerid/ambisonics/ambisonics_panner.h>
#include <zerizizerid/ambisonics/detail/decoder_matrix.h>

#include <gtest/gtest.h>
#include <Eigen/Geometry>

#include <algorithm>
#include <numbers>
#include <utility>

namespace dsp::ambi {
namespace {

using namespace dsp::test;
using Eigen::Vector3d;

constexpr double kDegree = std::numbers::pi / 180;

Signal PlaneWave(int order, const Vector3d& direction, const Samples& source) {
    std::vector<Samples> channels;
    for (const double gain : Encoded(FormatOf(order), direction)) channels.push_back(Scaled(source, gain));
    return Signal(channels);
}

/// Where a first-order panner puts a source in front.
Vector3d Front(AmbisonicsPanner& panner, const EulerAngle& angle, unsigned frames = 1) {
    Signal field = PlaneWave(1, Vector3d::UnitX(), Constant(frames, 1));
    kivcore::utility::ChannelFlags silence;
    // Input and output are the same buffers, so a refused block shows up as an unchanged field.
    panner.Process(angle, frames, field.Pointers(), field.Pointers(), silence, silence);
    // First-order ACN channels 1, 2 and 3 carry y, z and x, which this puts back into x, y, z
    // order.
    return {field[3][0], field[1][0], field[2][0]};
}

Signal Render(AmbisonicsBinauralizer& binauralizer, const EulerAngle& angle, Signal field) {
    // The ears start at 7 rather than 0, so that a block left untouched can be told from one
    // written as silence.
    Signal ears = Signal::Repeated(2, Constant(field.Frames(), 7));
    binauralizer.Process(angle, static_cast<unsigned>(field.Frames()), field.Pointers(), ears.Pointers());
    return ears;
}

std::size_t NearestEntry(const HrirGrid& grid, const Vector3d& direction) {
    std::vector<double> closeness;
    // Elevation runs fastest, as in HrirGrid::taps, so the result indexes the taps directly.
    // Azimuth is applied to the front vector first: at 90 degrees it gives -y, which no elevation
    // about the y axis can move.
    for (const float azimuth : grid.azimuths)
        for (const float elevation : grid.elevations)
            closeness.push_back(direction.dot(Eigen::AngleAxisd(elevation * kDegree, Vector3d::UnitY()) *
                                              Eigen::AngleAxisd(-azimuth * kDegree, Vector3d::UnitZ()) *
                                              Vector3d::UnitX()));
    return std::ranges::max_element(closeness) - closeness.begin();
}

TEST(AmbisonicsPanner, AppliesYawThenPitchThenRoll) {
    // The angles are pitch, yaw, roll. The third case fixes the order: yaw takes the front to +y,
    // where pitch leaves it, while pitch first would end at -z.
    const std::pair<EulerAngle, Vector3d> cases[] = {{{0, 90, 0}, {0, 1, 0}},
                                                     {{90, 0, 0}, {0, 0, -1}},
                                                     {{90, 90, 0}, {0, 1, 0}},
                                                     {{0, 90, 90}, {0, 0, 1}}};
    for (const auto& [angle, want] : cases) {
        // A new panner for each case takes its first angle at once; a reused one would glide from
        // the previous case.
        AmbisonicsPanner panner(48000, 16, 1, ACN, SN3D);
        EXPECT_LT((Front(panner, angle) - want).norm(), 1e-5);
    }
}

TEST(AmbisonicsPanner, StepsOnceForEachAcceptedBlock) {
    AmbisonicsPanner panner(48000, 16, 1, ACN, SN3D);
    Front(panner, {});
    // 17 frames exceed the maximum of 16, so the field comes back as it went in and the
    // orientation takes no step.
    EXPECT_EQ(Front(panner, {0, 90, 0}, 17), Vector3d::UnitX());
    // One step covers 90 * 0.00782323, about 0.704 degrees, for a y of about 0.0123. Had the
    // refused block counted, this would be the second step.
    EXPECT_NEAR(Front(panner, {0, 90, 0}).y(), std::sin(90 * kDegree * (1 - 0.99217677)), 1e-5);

    // Resume() jumps, so the next block is at 90 degrees without a glide, and neither the NaN yaw
    // nor the infinite pitch disturbs that.
    panner.Resume({0, 90, 0});
    panner.Resume({0, NAN, 0});
    EXPECT_NEAR(Front(panner, {INFINITY, 90, 0}).y(), 1, 1e-5);

    // A block without a single finite angle does not count as the first.
    panner.Reset(96000, 32);
    Front(panner, {NAN, NAN, NAN}, 32);
    EXPECT_NEAR(Front(panner, {0, 90, 0}).y(), 1, 1e-5);
    panner.Reset(96000, 32);
    EXPECT_NEAR(Front(panner, {0, -90, 0}, 32).y(), -1, 1e-5);
    // One step from -90 toward 0 under the coefficient for the new settings. The x of the front is
    // the cosine of what remains, which equals the sine of the 0.353 degrees covered.
    EXPECT_NEAR(Front(panner, {}).x(), std::sin(90 * kDegree * (1 - 0.9960807)), 1e-5);
}

TEST(AmbisonicsPanner, RefusesAnUnservedFormatOnlyWhenProcessing) {
    const auto failure = [](unsigned order, ChannelOrdering ordering,
                            Normalization normalization) -> std::string {
        // Built outside the try block, so an exception from the constructor would fail the test
        // instead of being reported as a processing error.
        AmbisonicsPanner panner(48000, 16, order, ordering, normalization);
        try {
            Front(panner, {});
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    };
    EXPECT_EQ(failure(11, ACN, SN3D), "bad order");
    EXPECT_EQ(failure(4, ACN, MAX_N), "MAX_N is only supported up to order 3");
    EXPECT_EQ(failure(1, ChannelOrdering{3}, N3D), "Problem with order/degree");
}

TEST(AmbisonicsBinauralizer, HearsEachLoudspeakerThroughItsNearestResponse) {
    HrirGrid grid;
    const Samples source = Padded(Noise(400), 600);
    const Vector3d direction = Vector3d(1, 2, -1).normalized();
    // A yaw of 30 degrees is expected to act like a source turned by 30 degrees about z, so the
    // expected gains encode the turned direction and involve no rotation matrix.
    const Vector3d turned = Eigen::AngleAxisd(30 * kDegree, Vector3d::UnitZ()) * direction;
    for (const int order : {0, 1, 2, 3, 7, 10}) {
        AmbisonicsBinauralizer binauralizer(48000, 1000, order, ACN, SN3D);
        ASSERT_TRUE(grid.LoadInto(binauralizer));
        const Signal ears = Render(binauralizer, {0, 30, 0}, PlaneWave(order, direction, source));

        const Directions& speakers = virtualSpeakersFor(FormatOf(order));
        const Eigen::VectorXd gains =
            computeDecoderMatrix(FormatOf(order), speakers) * Encoded(FormatOf(order), turned);
        for (int ear = 0; ear < 2; ++ear) {
            Samples response = Silence(200);
            // Convolution is linear, so the loudspeakers' responses can be summed by gain first
            // and convolved with the source once.
            for (int s = 0; s < gains.size(); ++s)
                response = Mixed(response,
                                 Scaled(grid.taps[ear][NearestEntry(grid, VectorOf(speakers[s]))], gains[s]));
            const Samples want = Slice(DirectConvolution(source, response), 0, source.size());
            EXPECT_LT(MaxDifference(ears[ear], want), 1e-5 * Peak(want)) << order;
            // 400 samples through 200 taps ring for 599 samples, so from index 599 on the output
            // must be exactly zero.
            EXPECT_EQ(Peak(Slice(ears[ear], 400 + 199)), 0);
        }
    }
}

TEST(AmbisonicsBinauralizer, KeepsItsTailAcrossResetAndIgnoresAnOversizedBlock) {
    HrirGrid grid;
    AmbisonicsBinauralizer plain(48000, 100, 1, ACN, SN3D), disturbed(48000, 100, 1, ACN, SN3D);
    for (auto* binauralizer : {&plain, &disturbed}) {
        grid.LoadInto(*binauralizer);
        Render(*binauralizer, {}, NoiseSignal(4, 100));
    }
    EXPECT_EQ(Render(disturbed, {}, NoiseSignal(4, 101))[0], Constant(101, 7));
    disturbed.Reset(44100, 200);
    disturbed.Resume({NAN, 10, 0});
    // The input is silent, so whatever is heard is the tail of the earlier noise; the orientation
    // cannot affect it.
    const Signal tail = Render(plain, {}, Signal(4, 100));
    EXPECT_GT(Peak(tail), 0);
    EXPECT_EQ(Render(disturbed, {}, Signal(4, 100)), tail);
}

TEST(AmbisonicsBinauralizer, FollowsTheAngleOnlyWithASetAndJumpsOnResumeAndReset) {
    HrirGrid grid;
    const Signal field = NoiseSignal(4, 64);
    // A fresh instance takes its first angle at once and has no tail, which makes it the reference
    // for a settled yaw.
    const auto heardAt = [&](float yaw) {
        AmbisonicsBinauralizer fresh(48000, 64, 1, ACN, SN3D);
        grid.LoadInto(fresh);
        return Render(fresh, {0, yaw, 0}, field);
    };

    AmbisonicsBinauralizer binauralizer(48000, 64, 1, ACN, SN3D);
    // Rendered before a set is loaded, so the 50 degrees must not be taken; the first angle after
    // loading is then 0.
    Render(binauralizer, {0, 50, 0}, field);
    grid.LoadInto(binauralizer);
    EXPECT_EQ(Render(binauralizer, {}, field), heardAt(0));

    // Each further Load() drops the tail and keeps the orientation. An empty block takes a step too.
    grid.LoadInto(binauralizer);
    Render(binauralizer, {0, 90, 0}, Signal(4, 0));
    // Two steps leave 0.99217677², about 0.9844, of the way to go, so the yaw stands at about 1.40
    // degrees.
    const Signal twoSteps = heardAt(90 * (1 - 0.99217677f * 0.99217677f));
    EXPECT_LT(MaxDifference(Render(binauralizer, {0, 90, 0}, field)[0], twoSteps[0]), 1e-5 * Peak(twoSteps));

    grid.LoadInto(binauralizer);
    binauralizer.Resume({0, 90, 0});
    binauralizer.Resume({0, NAN, 0});
    EXPECT_EQ(Render(binauralizer, {0, 90, 0}, field), heardAt(90));

    // Reset() keeps the tail, so loading again first is what makes an exact match with a fresh
    // instance possible.
    grid.LoadInto(binauralizer);
    binauralizer.Reset(48000, 64);
    EXPECT_EQ(Render(binauralizer, {0, -30, 0}, field), heardAt(-30));
}

TEST(AmbisonicsBinauralizer, IsSilentWithoutAUsableSet) {
    HrirGrid grid;
    AmbisonicsBinauralizer binauralizer(48000, 64, 1, ACN, SN3D);
    EXPECT_EQ(Render(binauralizer, {}, NoiseSignal(4, 64)), Signal(2, 64));
    ASSERT_TRUE(grid.LoadInto(binauralizer));
    EXPECT_EQ(binauralizer.GetSystemDelay(), 200u);
    EXPECT_TRUE(binauralizer.Unload());
    EXPECT_EQ(binauralizer.GetSystemDelay(), 0u);
    EXPECT_EQ(Render(binauralizer, {}, NoiseSignal(4, 64)), Signal(2, 64));

    AmbisonicsBinauralizer tooHigh(48000, 64, 4, FM, MAX_N);
    EXPECT_THROW(grid.LoadInto(tooHigh), std::runtime_error);
    // The failed load still reports the delay of a set, yet rendering gives silence.
    EXPECT_EQ(tooHigh.GetSystemDelay(), 200u);
    EXPECT_EQ(Render(tooHigh, {}, NoiseSignal(25, 64)), Signal(2, 64));

    // Order 20 can be constructed and 21 cannot.
    EXPECT_NO_THROW(AmbisonicsBinauralizer(48000, 64, 20, ACN, N3D));
    EXPECT_THROW(AmbisonicsBinauralizer(48000, 64, 21, ACN, N3D), std::runtime_error);
}

TEST(AmbisonicsBinauralizer, RefusesASetThatIsNotFiniteAndKeepsTheOldOne) {
    HrirGrid grid;
    AmbisonicsBinauralizer binauralizer(48000, 64, 1, ACN, SN3D);
    grid.LoadInto(binauralizer);
    for (float* value :
         {&grid.taps[0][0][0], &grid.taps[1][1249][199], &grid.azimuths[24], &grid.elevations[3]}) {
        // The old value is kept and put back after the attempt, so each refusal is due to a single
        // infinite entry.
        const float sound = std::exchange(*value, INFINITY);
        EXPECT_FALSE(grid.LoadInto(binauralizer));
        *value = sound;
    }
    // Sound after four refused loads shows that the first set is still in use.
    EXPECT_GT(Peak(Render(binauralizer, {}, NoiseSignal(4, 64))), 0);
}

}  // namespace
}  // namespace dsp::ambi
