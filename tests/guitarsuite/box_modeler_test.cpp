/*
 * Checks the cabinet impulses by their level, length and spectrum, and then the BoxModeler that
 * convolves with them. The impulse tests take GenerateImpulse's output through Response, and the
 * modeler tests use that same output as their reference, so they show that the processing is right
 * for whatever the impulses are. The later tests cover the microphone delay and spread and what a
 * channel keeps while it is flagged in the mask given to Play.
 */
#include <zerizizerid/guitarsuite/box_modeler.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <support/twins.h>
#include <zerizizerid/guitarsuite/box_impulses.h>

#include <cmath>

#include "playing.h"

namespace dsp::test {
namespace {

using guitarsuite::boxmodeler::BoxModeler;

// With three microphones each, 45 impulses. The loops below number them so that index / kMics is
// the model and index % kMics the microphone.
constexpr unsigned kModels = 15;
constexpr unsigned kMics = 3;

Samples Response(unsigned model, unsigned mic, float rate = 44100) {
    Samples response;
    guitarsuite::boxmodeler::GenerateImpulse(response, rate, model, mic);
    return response;
}

/// The mean power gain, with every octave weighted alike.
double BandGainDb(const Samples& response, double lowHz, double highHz, int points) {
    double power = 0;
    // The points sit in the middle of equal steps on a logarithmic axis. From 20 to 20000 Hz with
    // 100 points the first is at about 20.7 Hz. The rate is fixed, so the response has to be one
    // made at 44100.
    for (int i = 0; i < points; ++i)
        power += std::norm(
            FrequencyResponse(response, lowHz * std::pow(highHz / lowHz, (i + 0.5) / points), 44100));
    return 10 * std::log10(power / points);
}

// Compares the last 16 samples with the whole, so the response must have at least that many. A low
// value means that it has died away before it is cut off.
double EndDb(const Samples& response) {
    return ToDb(Peak(Slice(response, response.size() - 16)) / Peak(response));
}

TEST(BoxImpulses, EachIsACabinetOfUnitGain) {
    std::size_t totalSamples = 0;
    for (unsigned index = 0; index < kModels * kMics; ++index) {
        SCOPED_TRACE(index);
        const Samples response = Response(index / kMics, index % kMics);
        totalSamples += response.size();
        EXPECT_LT(Peak(response), 0.99);
        // 88 samples are 2 ms at 44100 Hz, so the impulse adds little delay.
        EXPECT_LT(PeakPosition(response), 88u);
        EXPECT_LT(EndDb(response), -60);
        EXPECT_NEAR(BandGainDb(response, 20, 20000, 100), 0, 1.5);
        const double midDb = BandGainDb(response, 1000, 3000, 16);
        EXPECT_LT(ResponseDb(response, 10000, 44100), midDb - 20);
        EXPECT_LT(ResponseDb(response, 0, 44100), midDb - 20);
    }
    // Ties down the summed length of all 45 impulses, 51857 samples.
    EXPECT_EQ(totalSamples, 103714u / 2);
}

TEST(BoxImpulses, NoTwoSoundAlike) {
    std::vector<Samples> curvesDb(kModels * kMics);
    // Describes each impulse by its gain in third-octave bands from 80 Hz up. The inner loop looks
    // only at earlier curves, which are already complete, and so meets each pair once.
    for (unsigned index = 0; index < curvesDb.size(); ++index) {
        const Samples response = Response(index / kMics, index % kMics);
        for (double hz = 80; hz < 6000; hz *= std::cbrt(2.0))
            curvesDb[index].push_back(static_cast<float>(BandGainDb(response, hz, hz * std::cbrt(2.0), 4)));
        for (unsigned other = 0; other < index; ++other)
            EXPECT_GT(Rms(Difference(curvesDb[index], curvesDb[other])), 1) << index << " and " << other;
    }
}

TEST(BoxImpulses, AnUnknownChoiceGivesTheFirst) {
    // One choice out of range resets both: model 15 with the valid microphone 1 gives model 0 with
    // microphone 0, not with 1.
    EXPECT_EQ(Response(15, 1), Response(0, 0));
    EXPECT_EQ(Response(4, 3), Response(0, 0));
}

TEST(BoxImpulses, ResamplingKeepsTheEndQuietAndRaisesTheGain) {
    // The expected gain is the ratio of the rates: 20 * log10(48000 / 44100) = 0.74 dB, and 6.76
    // dB for 96000.
    const struct {
        unsigned model;
        float rate;
        std::size_t length;
        double gainDb;
    } cases[] = {{0, 48000, 958, 0.74}, {9, 48000, 121, 0.74}, {8, 96000, 1855, 6.76}};
    for (const auto& c : cases) {
        const Samples response = Response(c.model, 0, c.rate);
        EXPECT_EQ(response.size(), c.length);
        EXPECT_LT(EndDb(response), -60);
        EXPECT_NEAR(ResponseDb(response, 2000, c.rate) - ResponseDb(Response(c.model, 0), 2000, 44100),
                    c.gainDb, 0.05);
    }
}

TEST(BoxModeler, MixesTheInputWithItsDirectConvolution) {
    const struct {
        unsigned model, mic;
        float rate, wet;
    } cases[] = {{9, 0, 44100, 1}, {13, 1, 44100, 0.25f}, {13, 2, 96000, 1}};
    const Signal in = NoiseSignal(3, 6000);
    for (const auto& c : cases) {
        // Built with another channel count, rate and block size than it plays with, so each setter
        // has to bring the model chosen before it up to date.
        BoxModeler box(44100, Channels(1), 64);
        box.SetBoxModel(c.model);
        box.SetMicType(c.mic);
        box.SetAudioChannelLayout(Channels(3));
        box.SetSampleRate(c.rate);
        box.SetMaxProcessingBlockSize(2500);
        box.SetMixPercent(100 * c.wet);
        const Signal out = Play(box, in, {}, 2500);
        const Samples response = Response(c.model, c.mic, c.rate);
        for (const int channel : {0, 2}) {
            // The full convolution is longer than the input, so its tail is cut before the mix.
            const Samples wet = Slice(DirectConvolution(in[channel], response), 0, in.Frames());
            const Samples want = Mixed(Scaled(wet, c.wet), Scaled(in[channel], 1 - c.wet));
            EXPECT_LT(MaxDifference(out[channel], want), 1e-5 * Peak(want)) << c.model << " at " << c.rate;
        }
    }
}

TEST(BoxModeler, SeparationDelaysOneSideAndSpreadNarrows) {
    const Signal in = NoiseSignal(2, 2000);
    BoxModeler box(44100, Channels(2), 700);
    // A mix of 0 leaves the convolution out, so only the delay and the spread show. The separation
    // is in milliseconds: 5 ms at the later rate of 48000 is 240 frames, on the first channel.
    box.SetMixPercent(0);
    box.SetMicSeparation(5);
    box.SetSampleRate(48000);
    EXPECT_LT(MaxDifference(Play(box, in), Signal{Delayed(in[0], 240), in[1]}), 1e-6);

    // A negative separation delays the second channel instead. The 1440 frames expected below are
    // 30 ms, so -40 is held at that limit.
    box.SetMicSeparation(-40);
    box.SetMicSpread(0);
    // Drops what the delay still holds from the first Play, which would otherwise sound in the
    // first 1440 frames.
    box.Reset();
    const Samples mono = Scaled(Mixed(in[0], Delayed(in[1], 1440)), 0.5);
    // With the mask 0b10 both channels still pass through the delay and the fold to mono. With
    // 0b01 the output must equal the input.
    EXPECT_LT(MaxDifference(Play(box, in, 0b10), Signal{mono, mono}), 1e-6);
    EXPECT_EQ(Play(box, in, 0b01), in);
}

TEST(BoxModeler, AChannelBackFromSilenceDoesNotReplayItsDryInput) {
    BoxModeler box(44100, Channels(1), 700);
    box.SetMicType(1);
    Play(box, {Impulse(512)});
    Play(box, {Silence(512)}, 0b1);
    // By now only the decayed end of the response may remain, so an impulse replayed from an old
    // buffer would stand out above 0.05.
    EXPECT_LT(Peak(Play(box, {Silence(1024)})), 0.05);
}

TEST(BoxModeler, AChannelBackFromSilenceDoesNotTakeItsSkippedTailForInput) {
    BoxModeler box(44100, Channels(1), 700);
    box.SetBoxModel(13);
    box.SetSampleRate(96000);
    Play(box, {Impulse(1024)});
    Play(box, {Silence(512)}, 0b1);
    // The response goes on at 1024 + 512 = 1536, so the flagged frames count as time that has
    // passed although their output was skipped.
    const Samples rest = Slice(Response(13, 0, 96000), 1536);
    EXPECT_LT(MaxDifference(Play(box, {Silence(rest.size())})[0], rest), 1e-6);
}

}  // namespace
}  // namespace dsp::test
