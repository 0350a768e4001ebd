#include <zerizizerid/phaser/complex_phaser.h>

#include <gtest/gtest.h>
#include <support/masked_process.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <cmath>
#include <numbers>

namespace dsp::test {
namespace {

using Phaser = complexphaser::ComplexPhaser;
using namespace kivmediatypes;

TEST(ComplexPhaser, HasTheResponseOfItsLoopAtEachPointOfTheSweep) {
    // The LFO stands at phase 0, so the phase difference alone places the left channel on its sweep. The
    // triangle is 0 at the start of a cycle, +1 a quarter in and -1 three quarters in. With every channel on
    // the first one's settings, the centre of a surround layout is offset by half the difference, the left
    // surround by all of it, and the right channels not at all.
    enum Listened : std::size_t {
        kLeftOut = 0,
        kRightOut = 1,
        kCentreOut = 2,
        kLeftRear = 4,
        kRightRear = 5
    };
    const double atRest = std::sqrt(2020.0 * 1020);
    const struct {
        unsigned shape, step;
        float degrees;
        double poleHz;
        Listened channel = kLeftOut;
        bool surround = false;
    } cases[] = {{0, 1, 90, 2020},
                 {0, 1, 0, atRest},
                 {0, 0, -90, 1020},
                 {1, 0, 0, 1520},
                 {1, 0, 45, 1770},
                 {1, 0, 150, 1520 + 500.0 / 3},
                 {1, 0, -90, 1020},
                 {0, 0, 180, 2020, kCentreOut, true},
                 {1, 0, -180, 1020, kCentreOut, true},
                 {0, 1, 90, atRest, kRightOut, true},
                 {0, 1, 90, 2020, kLeftRear, true},
                 {1, 0, 45, 1520, kRightRear, true},
                 {1, 0, -90, 1520, kRightOut}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "shape " << c.shape << ", step " << c.step << ", " << c.degrees
                     << " degrees, channel " << c.channel << (c.surround ? " of 5.1" : ""));
        const AudioChannelLayout layout =
            c.surround ? CreateBroadcast51ChannelLayout() : CreateStereoChannelLayout();
        Phaser phaser(48000, layout);
        phaser.SetSyncChannelsEnable(c.surround || c.channel != kLeftOut);
        phaser.SetFreq(0, 2020);
        phaser.SetFeedbackPercent(0, 40);
        phaser.SetNumStages(9);
        phaser.SetSweepShape(c.shape);
        phaser.SetSweepStep(c.step);
        phaser.SetPhaseDiff(c.degrees);
        const Samples response =
            RunMasked(phaser, Signal::Repeated(static_cast<int>(layout.size()), Impulse(16000)))[c.channel];
        const double middle = -2 * 0.95 * std::cos(2 * std::numbers::pi * c.poleHz / 48000);
        for (const double hz : {300, 1100, 1900, 6000}) {
            const auto lag = std::polar(1.0, -2 * std::numbers::pi * hz / 48000);
            const auto chain =
                std::pow((0.9025 + middle * lag + lag * lag) / (1.0 + middle * lag + 0.9025 * lag * lag), 6);
            EXPECT_LT(std::abs(FrequencyResponse(response, hz, 48000) -
                               (0.5 + 0.5 * chain / (1.0 - 0.4 * lag * chain))),
                      1e-3);
        }
    }
}

TEST(ComplexPhaser, SyncedSurroundLayoutsAgreeByLabelAndPassTheBass) {
    const Signal in = Signal::Repeated(6, Noise(2000));
    const auto run = [&](const AudioChannelLayout& layout, bool sync) {
        Phaser phaser(48000, layout);
        phaser.SetSyncChannelsEnable(sync);
        phaser.SetRate(0, 5);
        phaser.SetPhaseDiff(90);
        return RunMasked(phaser, in);
    };
    EXPECT_TRUE(AllFinite(run(CreateBroadcast51ChannelLayout(), false)));
    const Signal out = run(CreateBroadcast51ChannelLayout(), true);
    EXPECT_EQ(run(CreateLegacy51ChannelLayout(), true),
              (Signal{out[0], out[1], out[0], out[1], out[2], in[3]}));
    EXPECT_NE(out[0], out[1]);
}

TEST(ComplexPhaser, AllPassesThatASweepSwingsPastAFloatGiveWayToTheDrySignalAndStartAgain) {
    // A sweep that is fast for its sample rate makes the time-varying all-passes grow: a top, far end or rate
    // far beyond the range within as little as a second, and the range itself, with a top near half the rate
    // and the poles near the circle, over several seconds. Without the wet signal nothing of theirs is heard,
    // overflow or not, so the output is then the dry signal exactly.
    const struct {
        float sampleRate, topHz, depthPercent, rateHz, radius, feedbackPercent;
        unsigned step;
        double seconds;
    } cases[] = {{48000, 14000, 50, 1e4f, 0.95f, 50, 1, 1},
                 {48000, 14000, -1e30f, 1, 0.999f, 50, 1, 1},
                 {48000, -1e30f, 50, 1, 0.95f, 50, 0, 1},
                 {8000, 4000, 100, 5, 0.999f, -90, 0, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, top " << c.topHz << " Hz, depth "
                                        << c.depthPercent << ", rate " << c.rateHz);
        Phaser phaser(c.sampleRate, CreateStereoChannelLayout());
        phaser.SetNumStages(6);
        phaser.SetSweepStep(c.step);
        for (unsigned channel = 0; channel < 2; ++channel) {
            phaser.SetFreq(channel, c.topHz);
            phaser.SetDepth(channel, c.depthPercent);
            phaser.SetRate(channel, c.rateHz);
            phaser.SetR(channel, c.radius);
            phaser.SetFeedbackPercent(channel, c.feedbackPercent);
        }
        const auto frames = static_cast<std::size_t>(c.seconds * c.sampleRate);
        const Signal in = Programme(2, frames, c.sampleRate);
        const Signal dry{Scaled(in[0], 0.5), Scaled(in[1], 0.5)};
        const Signal out = RunMasked(phaser, in);
        EXPECT_TRUE(AllFinite(out));
        const std::size_t lastTenth = frames - frames / 10;
        EXPECT_GT(MaxDifference(out.Slice(lastTenth), dry.Slice(lastTenth)), 0.01);

        phaser.Reset();
        for (unsigned channel = 0; channel < 2; ++channel) phaser.SetWetOutPercent(channel, 0);
        EXPECT_EQ(MaxDifference(RunMasked(phaser, in), dry), 0);
    }
}

TEST(ComplexPhaser, LfoKeepsItsRateInHertzAndUnknownIndicesAreIgnored) {
    Phaser phaser(44100, {AudioChannelDescription::kCenter});
    phaser.SetRate(0, 4);
    phaser.SetRate(1, 2);
    EXPECT_EQ(phaser.GetRate(1), 0);
    phaser.SetSampleRate(48000);
    const Samples out = RunMasked(phaser, {Sine(26000, 9000, 48000)})[0];
    EXPECT_LT(MaxDifference(Slice(out, 1000, 12000), Slice(out, 13000, 12000)), 0.05);
    EXPECT_GT(MaxDifference(Slice(out, 1000, 6000), Slice(out, 7000, 6000)), 0.3);
}

}  // namespace
}  // namespace dsp::test
