#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <zerizizerid/guitarsuite/garage_fuzz.h>
#include <zerizizerid/guitarsuite/smooth_overdrive.h>
#include <zerizizerid/guitarsuite/straight_fuzz.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "playing.h"

namespace dsp::test {
namespace {

using guitarsuite::garagefuzz::GarageFuzz;
using guitarsuite::smoothoverdrive::SmoothOverdrive;
using guitarsuite::straightfuzz::StraightFuzz;

template <class Effect>
void ExpectCurve(float trash, double (*shaper)(double)) {
    Effect effect(Channels(1));
    effect.SetAudioChannelLayout(Channels(2));
    effect.SetInputGain(-6);
    effect.SetOverdrive(2.5f);
    effect.SetTrash(trash);
    effect.SetMixPercent(75);
    effect.SetOutputGain(-3);

    const Samples in = Ramp(1001, -1, 0.002);
    Samples want;
    for (const float x : in)
        want.push_back(
            static_cast<float>((0.25 * FromDb(-6) * x + 0.75 * shaper(FromDb(4) * x)) * FromDb(-3)));
    const Signal out = Play(effect, {Constant(in.size(), 1), in}, 0b01);
    EXPECT_EQ(out[0], Constant(in.size(), 1));
    EXPECT_LT(MaxDifference(out[1], want), 1e-6);
}

TEST(GarageFuzz, FollowsTheHyperbolicTangent) {
    ExpectCurve<GarageFuzz>(1, [](double v) { return std::tanh(5 * v); });
    GarageFuzz fuzz(Channels(1));
    EXPECT_LT(MaxDifference(Play(fuzz, {Samples{1, 0, -1e6f}})[0], Samples{0.9801f, 0, -1}), 1e-5);
}

TEST(SmoothOverdrive, SaturatesUnlessTrashIsZero) {
    ExpectCurve<SmoothOverdrive>(2 / 3.f,
                                 [](double v) { return FromDb(-6) * 10 * v / (1 + std::abs(10 * v)); });
    ExpectCurve<SmoothOverdrive>(0, [](double v) { return FromDb(-6) * v; });
    SmoothOverdrive overdrive(Channels(1));
    EXPECT_NEAR(Play(overdrive, {Samples{1}})[0][0], 0.40057, 1e-5);
}

TEST(StraightFuzz, ClipsAllChannelsTogether) {
    ExpectCurve<StraightFuzz>(
        0.25f, [](double v) { return FromDb(8.75 - 3) * std::clamp(v, -FromDb(-12.8), FromDb(-12.8)); });
    StraightFuzz fuzz(Channels(2));
    const Signal in{Samples{0.05f, 0.05f, 0}, Samples{-0.2f, 0.09f, 1}};
    const Signal want{Samples{0.33574f, 0.17741f, -0.33574f}, Samples{-0.33574f, 0.31933f, 0.33574f}};
    EXPECT_LT(MaxDifference(Play(fuzz, in), want), 1e-5);
}

// The fuzz links its channels through their peak, so a bad sample that reached the peak would clip the other
// channels too. The bad samples lie where a pass over the block in pieces could miss one: within a long
// block, in its last frame, and in blocks of one frame. A silent channel holds a bad sample of its own, which
// must come out as it went in.
TEST(StraightFuzz, TakesABadSampleAsSilenceWithinTheBlock) {
    const struct { int frame, blockFrames; } places[] = {{300, 700}, {699, 700}, {5, 1}};
    const Signal clean{Noise(700, 0.5, 1), Noise(700, 0.5, 2), Noise(700, 0.01, 3)};
    constexpr kivcore::utility::ChannelFlags kSilent = 0b010;
    for (const auto& place : places) {
        for (const float bad :
             {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
              std::nextafter(0x1p20f, 0x1p21f), 1e30f}) {
            SCOPED_TRACE(testing::Message()
                         << bad << " at frame " << place.frame << " in blocks of " << place.blockFrames);
            Signal spoilt = clean, zeroed = clean;
            spoilt[0][place.frame] = bad;
            zeroed[0][place.frame] = 0;
            spoilt[1][place.frame] = zeroed[1][place.frame] = bad;
            StraightFuzz fuzz(Channels(3)), twin(Channels(3));
            EXPECT_EQ(FirstDifference(Play(fuzz, spoilt, kSilent, place.blockFrames),
                                      Play(twin, zeroed, kSilent, place.blockFrames)),
                      "");
        }
    }
}

}  // namespace
}  // namespace dsp::test
