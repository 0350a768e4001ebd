/*
 * Plays signals through a complete Vocoder and measures what comes out: level, purity, timing,
 * waveform and peaks. Most tests use Stream, which stands in for the vocoder's owner: it holds the
 * output ring and the pitch tracker, runs the analysers ahead of the vocoder, passes the input in
 * blocks and copies the finished frames out of the ring. Controls and events are set between
 * building a Stream and calling Run, or from beforeBlock while it runs. Two tests drive the
 * vocoder directly, one to render a whole signal in pieces and one to count allocations.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/vocoder.h>

#include "gliding_pulses.h"

#include <gtest/gtest.h>
#include <support/allocations.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace dsp::stretch::dezido {
namespace {

using namespace test;

constexpr int kRate = 44100;
constexpr int kBlock = 1024;

/// A vocoder with what its owner provides. The ring starts out dirty, as it is after its first lap.
class Stream {
public:
    // At 44.1 kHz and a scale of 1 the ring holds 64 * (1024 + 4410) + 44100 = 391876 frames,
    // where 64 is the largest ratio used in these tests. Its fill of 1e6 makes a frame that is
    // announced but not properly written stand out in any check of the peak. The vocoder is given
    // the address of the tracker and pointers into the ring, both members, so a Stream must stay
    // where it was built.
    Stream(int channels, int mode, double ratio, int sampleRate = kRate, int ringScale = 1)
        : output(channels, 0),
          ring_(Signal::Repeated(channels,
                                 Constant(ringScale * (64 * (kBlock + sampleRate / 10) + sampleRate), 1e6))),
          ringPointers_(ring_.Pointers()) {
        // Init takes neither the block size nor the mode, so both are set before it.
        vocoder.SetMaxBlockSize(kBlock);
        vocoder.SetMode(mode);
        // A null input with a length of 0 sets up a stream; a whole signal is passed here instead
        // when there is one. The stretch starts at 1 and the ratio under test follows as a change.
        vocoder.Init(nullptr, channels, sampleRate, 0, ringPointers_, static_cast<int>(ring_.Frames()), 1, 1,
                     1);
        vocoder.SetStretchRatio(ratio);
        vocoder.GetBarkSpectrum().Init(channels, static_cast<float>(sampleRate), 1);

        // The tracker looks for periods between 1 ms and 1/45 s, 44 to 980 samples at 44.1 kHz.
        const int longestPeriod = sampleRate / 45;
        lookAhead_ = sampleRate * 3 / 4;
        tracker_.GetAnalyzer().Init(static_cast<float>(sampleRate), sampleRate / 1000, longestPeriod,
                                    longestPeriod / 4);
        tracker_.Init(channels, lookAhead_, kBlock + lookAhead_ + sampleRate, longestPeriod / 4);
        vocoder.SetPitchTracker(&tracker_);
    }

    /// Runs a whole stream, with the analysers ahead of the vocoder. The output stops short of its last
    /// frames.
    const Signal& Run(Signal input) {
        // The length is taken before the input is extended. The extra samples are there for the
        // analysers, whose last block can reach almost lookAhead_ + kBlock beyond the end.
        const int length = static_cast<int>(input.Frames());
        input.Resize(length + lookAhead_ + kBlock);
        int analysed = 0;
        for (int done = 0; done < length; done += kBlock) {
            // The first pass analyses 33 blocks at 44.1 kHz, enough to cover the 33075 samples of
            // look-ahead; after that one block per pass keeps up the lead.
            for (; analysed < done + lookAhead_; analysed += kBlock) {
                vocoder.GetBarkSpectrum().Analyze(input.Pointers(), kBlock, analysed);
                vocoder.GetBarkSpectrum().PickOnsets();
                if (vocoder.Controls().harmonicLock != 0)
                    tracker_.Analyze(input.Pointers(), kBlock, analysed);
            }
            // The hook runs before Process, so an event it adds already counts for the block at
            // this position.
            if (beforeBlock) beforeBlock(done);
            // Process is told how many frames are still unread, and returns how many it has newly
            // finished.
            Collect(vocoder.Process(input.Pointers(done), kBlock, Unread()));
            // The vocoder may lag behind the input by no more than 4/3 of the look-ahead, which is
            // one second, and a block.
            EXPECT_GE(vocoder.GetInputPos(),
                      std::max(0, done - static_cast<int>(lookAhead_ * 4 / 3) - kBlock));
        }
        return output;
    }

    Vocoder vocoder;
    Signal output;
    std::function<void(int position)> beforeBlock;
    // A lower limit leaves frames unread in the ring, like a reader that can't keep up.
    int mostFramesPerRead = std::numeric_limits<int>::max();

private:
    // The length of the first channel's output doubles as the read position.
    int Unread() const { return static_cast<int>(vocoder.GetOutputCount() - std::ssize(output[0])); }

    void Collect(int grown) {
        announced_ += grown;
        EXPECT_EQ(announced_, vocoder.GetOutputCount());
        // The number is fixed before the loops, since Unread() shrinks as soon as the first
        // channel grows.
        const int frames = std::min(Unread(), mostFramesPerRead);
        for (int c = 0; c < output.Channels(); ++c)
            for (int i = 0; i < frames; ++i) output[c].push_back(ring_[c][output[c].size() % ring_.Frames()]);
    }

    // ring_ must be declared before ringPointers_, which is initialised from it.
    Signal ring_;
    ChannelPointers ringPointers_;
    PitchStreaming tracker_;
    int lookAhead_ = 0;
    std::int64_t announced_ = 0;
};

Samples StretchedTone(double hz, int mode, double ratio, int sampleRate, double outputSeconds) {
    Stream stream(1, mode, ratio, sampleRate);
    // With the lock at 0, Run also skips the pitch analysis.
    stream.vocoder.Controls().harmonicLock = 0;
    // The extra 0.3 s of input make up for the last frames, which Run doesn't deliver. At a ratio
    // of 0.5, one second of output takes 2.3 s of input.
    return stream.Run({Sine(FramesIn(outputSeconds / ratio + 0.3, sampleRate), hz, sampleRate)})[0];
}

Samples Steady(const Samples& samples, int sampleRate = kRate) {
    // The stretch from 0.6 to 1 s, clear of the start. A caller has to produce at least one second
    // of output.
    return Slice(samples, FramesIn(0.6, sampleRate), FramesIn(0.4, sampleRate));
}

TEST(Vocoder, KeepsTheLevelAndPurityOfTones) {
    const struct {
        double hz;
        int sampleRate;
    } tones[] = {{60, kRate}, {440, kRate}, {2500, kRate}, {10000, kRate}, {1000, 48000}};
    for (const auto& [hz, rate] : tones) {
        for (const double ratio : {0.5, 1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << hz << " Hz, ratio " << ratio);
            const Samples steady = Steady(StretchedTone(hz, 2, ratio, rate, 1), rate);
            EXPECT_NEAR(ToneDb(steady, hz, rate), 0, 0.5);
            // Above a ratio of 1 the limit is 20 dB looser.
            EXPECT_LT(ResidualDb(steady, hz, rate), ratio <= 1 ? -45 : -25);
        }
    }
}

TEST(Vocoder, EveryModeHasAboutUnityGain) {
    // Modes 1, 3 and 4 keep a tone within half a dB; mode 0 is some 2.4 dB low and the single-band modes are
    // up to 2 dB high.
    for (const int mode : {0, 1, 3, 4, 10, 11, 12})
        for (const double ratio : {0.5, 2.0}) {
            // The wider limits below are -2.5 to 2 dB, which takes in both the low mode 0 and the
            // loud single-band modes.
            const double db = ToneDb(Steady(StretchedTone(1000, mode, ratio, kRate, 1)), 1000, kRate);
            if (mode != 0 && mode < 10)
                EXPECT_NEAR(db, 0, 0.6) << "mode " << mode << ", ratio " << ratio;
            else
                EXPECT_NEAR(db, -0.25, 2.25) << "mode " << mode << ", ratio " << ratio;
        }
}

TEST(Vocoder, AMonoToneStaysAsPureAsItStarted) {
    // Phase errors that add up from frame to frame wouldn't show in a short signal, so the
    // residual of a late second is compared with that of an early one.
    const Samples output = StretchedTone(5000, 2, 1.5, kRate, 15);
    const auto residualAt = [&](int second) {
        return ResidualDb(Slice(output, second * kRate, kRate), 5000, kRate);
    };
    EXPECT_NEAR(residualAt(14), residualAt(2), 6);
}

TEST(Vocoder, SingleBandModesStartWithoutABlastUnderCompression) {
    // The output is checked from its first sample, without Steady, because the start is where the
    // peak would be.
    for (const int mode : {10, 11, 12})
        for (const double ratio : {0.125, 0.4, 0.5, 1.0})
            EXPECT_LT(Peak(StretchedTone(440, mode, ratio, kRate, 0.4)), 2.5)
                << "mode " << mode << ", ratio " << ratio;
}

TEST(Vocoder, AClickStaysSharpAndSoundsWhereTheMapPutsIt) {
    constexpr int kClick = 30000;
    for (const double ratio : {0.6, 2.0}) {
        Stream stream(1, 2, ratio);
        const Samples output = stream.Run({Impulse(kRate, kClick)})[0];
        const std::size_t position = PeakPosition(output);
        // The click at 30000 is due at 18000 for a ratio of 0.6 and at 60000 for 2.0; 400 samples
        // are about 9 ms.
        EXPECT_NEAR(static_cast<double>(position), kClick * ratio, 400) << ratio;
        // Nine tenths of the energy must lie within 20 samples of the peak, which rules out both
        // smearing and a second click.
        EXPECT_GT(Energy(Slice(output, position - 20, 40)), 0.9 * Energy(output)) << ratio;
        EXPECT_NEAR(Peak(output), 1, 0.4) << ratio;
    }
}

TEST(Vocoder, HarmonicLockKeepsTheWaveformOfAVoice) {
    constexpr int kPeriod = 400;

    // The fundamental is aligned with the rest: where it stands out, a drifting one would shift the waveform
    // most.
    const struct {
        // Both limits matter: without the lock the likeness has to stay below `free`, or the input
        // would be too easy to show what the lock does.
        const char* what;
        double fundamental, others;
        double locked, free;
    } voices[] = {{"flat", 1.0 / 30, 1.0 / 30, 0.95, 0.8}, {"strong fundamental", 0.3, 0.02, 0.98, 0.96}};
    for (const auto& voice : voices) {
        SCOPED_TRACE(voice.what);
        const Samples input = GlidingPulses(kRate, kPeriod, voice.fundamental, voice.others);
        const auto likeness = [&](float harmonicLock) {
            // A new Stream for both settings, so that no phases carry over from the other run.
            Stream stream(1, 2, 1.5);
            stream.vocoder.Controls().harmonicLock = harmonicLock;
            return WaveformLikeness(Slice(Steady(stream.Run({input})[0]), 0, 4 * kPeriod), input, kPeriod);
        };
        EXPECT_GT(likeness(1), voice.locked);
        EXPECT_LT(likeness(0), voice.free);
    }
}

TEST(Vocoder, StretchedNoiseKeepsItsLevelAndItsChannelsInStep) {
    const Samples noise = Noise(kRate / 2, 0.5);
    for (const int channels : {1, 2, 3}) {
        Signal input = Signal::Repeated(channels, noise);
        // The second channel is the first one inverted. Channels whose phases drift apart would
        // lose their correlation, while here it has to stay close to -1.
        if (channels > 1) input[1] = Scaled(noise, -1);
        Stream stream(channels, 2, 3);
        stream.vocoder.Controls().channelCoherence = 4;
        const Signal& output = stream.Run(input);
        EXPECT_NEAR(GainDb(noise, Steady(output[0])), 0, 2) << channels;
        if (channels > 1) {
            EXPECT_LT(Correlation(Steady(output[0]), Steady(output[1])), -0.95) << channels;
        }
    }
}

TEST(Vocoder, FormantCorrectionMovesTheEnvelopeButNotTheHarmonics) {
    std::vector<double> amplitudes(220);
    // Harmonics of 100 Hz up to 22 kHz over a floor of 0.01, with a hump around 3000 Hz. Element i
    // belongs to harmonic i + 1.
    for (std::size_t i = 0; i < amplitudes.size(); ++i)
        amplitudes[i] = 0.01 + 0.1 * std::exp(-std::pow((static_cast<double>(i + 1) * 100 - 3000) / 400, 2));
    const Samples input = HarmonicTone(FramesIn(1.2, kRate), 100, kRate, amplitudes);

    for (const float factor : {1.5f, 0.75f}) {
        Stream stream(1, 2, 1);
        stream.vocoder.Controls().formantCorrection = true;
        stream.vocoder.SetFormantFactor(factor);
        const Samples output = Steady(stream.Run({input})[0]);
        const double strongestHz = DominantFrequency(output, kRate);
        // A factor of 1.5 moves the hump down to 2000 Hz and 0.75 moves it up to 4000 Hz. The
        // tolerance is two harmonics and 1 Hz.
        EXPECT_NEAR(strongestHz, 3000 / factor, 201);
        // The strongest component must still sit on a multiple of 100 Hz: the envelope has moved,
        // the pitch hasn't.
        EXPECT_NEAR(std::remainder(strongestHz, 100), 0, 1);
        EXPECT_NEAR(GainDb(input, output), 0, 1);
    }
}

TEST(Vocoder, EventsTurnTheMapAtTheirOwnPositions) {
    Stream stream(1, 11, 1);
    stream.vocoder.GetBarkSpectrum().SetSensitivity(0);
    stream.vocoder.AddStretchEvent(20000, 2);
    stream.vocoder.AddPitchEvent(30000, 1.5);
    stream.Run({Sine(kRate, 440, kRate)});

    // The map reaches 20000 + 2 * 10000 = 40000 at input 30000. From there the stretch of 2 and
    // the pitch of 1.5 multiply to a slope of 3.
    EXPECT_NEAR(static_cast<double>(stream.vocoder.GetOutputPos()),
                static_cast<double>(40000 + 3 * (stream.vocoder.GetInputPos() - 30000)), 3);
    ASSERT_EQ(stream.vocoder.PitchChanges().size(), 1u);
    // The change may come up to 600 samples of output after 40000, but not before it.
    EXPECT_NEAR(static_cast<double>(stream.vocoder.PitchChanges().begin()->first), 40300, 300);
}

TEST(Vocoder, AJumpThatMakesMoreThanTheRingHoldsNeitherLosesAudioNorBlasts) {
    constexpr int kLowRate = 8000;
    // The ring for 8 kHz holds 124736 frames at a scale of 1. In the first row an event for
    // position 2000 arrives when 9216 samples are already in; at a ratio of 64 the roughly 7000
    // samples since then are worth some 450000 frames of output, several times the ring. The
    // values of addedAt must be multiples of kBlock, as the hook sees no other positions.
    const struct {
        const char* jump;
        int mode;
        double ratio;
        int addedAt, position;
        double eventRatio;
        int length;
    } cases[] = {{"back to a late event", 0, 1, 9 * kBlock, 2000, 64, 13 * kBlock},
                 {"back to an event within a long hop", 10, 1. / 48, 0, 8000, 64, 18 * kBlock},
                 {"of the output, back onto the map", 0, 1. / 64, 200 * kBlock, 1000, 1, 215 * kBlock}};
    for (const auto& c : cases) {
        const auto run = [&](int ringScale) {
            Stream stream(1, c.mode, c.ratio, kLowRate, ringScale);
            stream.vocoder.Controls().harmonicLock = 0;
            stream.mostFramesPerRead = 100 * kBlock;
            stream.beforeBlock = [&](int position) {
                if (position == c.addedAt) stream.vocoder.AddStretchEvent(c.position, c.eventRatio);
            };
            return stream.Run(
                {Mixed(Sine(c.length, 300, kLowRate, 0.1), Impulse(c.length, c.length - 10 * kBlock))})[0];
        };
        const Samples tight = run(1);
        // 153600 frames are more than the small ring holds, so its output has gone round at least
        // once.
        ASSERT_GT(tight.size(), 150u * kBlock) << c.jump;
        EXPECT_LT(Peak(tight), 3) << c.jump;
        // A ring eight times as large must give exactly the same samples. The tight run may end
        // sooner, with frames still unread, so the comparison covers its length.
        EXPECT_EQ(MaxDifference(tight, Slice(run(8), 0, tight.size())), 0) << c.jump;
    }
}

TEST(Vocoder, ExtremeRatiosEventsAndSamplesLeaveTheOutputSane) {
    constexpr int kLowRate = 8000;
    const struct {
        int mode;
        double ratio, eventRatio;
    } cases[] = {{2, 8, 0.125},   {0, 64, 1. / 64},  {2, 1. / 64, 8},
                 {9, 1. / 64, 1}, {10, 1. / 64, 64}, {12, 64, 0.3}};
    for (const auto& c : cases) {
        Stream stream(2, c.mode, c.ratio, kLowRate);
        stream.vocoder.AddStretchEvent(1500, c.eventRatio);
        const Signal& output =
            stream.Run(Signal::Repeated(2, Bursts(c.mode == 9 ? 3000 : 6000, 700, 900, 50, 0.2)));
        EXPECT_LT(Peak(output), 100) << "mode " << c.mode << ", ratio " << c.ratio;
    }

    Stream stream(2, 2, 1.5, kLowRate);
    stream.vocoder.Controls().formantCorrection = true;
    stream.vocoder.SetFormantFactor(1.2f);
    Signal input = Signal::Repeated(2, Sine(3 * kLowRate, 300, kLowRate));
    // This is close to the largest float, about 3.4e38, so even a gain of 1.2 would overflow to
    // infinity. One such sample must not leave infinities or NaNs in the output.
    input[0][4000] = 3e38f;
    EXPECT_TRUE(AllFinite(stream.Run(input)));
}

TEST(Vocoder, AWholeSignalComesOutInTheRequestedPieces) {
    Signal input{Sine(kRate, 440, kRate)};
    Signal ring(1, 2 * kRate);
    ChannelPointers ringPointers = ring.Pointers();
    Vocoder vocoder;
    vocoder.Controls().harmonicLock = 0;
    // The whole input goes in with its length. The ring of two seconds holds the 1.5 s of output
    // without wrapping, so ring[0] can be measured directly below.
    vocoder.Init(input.Pointers(), 1, kRate, kRate, ringPointers, 2 * kRate, 1.5, 1, 1);
    vocoder.AnalyzeBarkSpectrum(input.Pointers(), 1, 1, kRate);

    // The progress callback has no captures and can reach only a static variable. It is reset by
    // hand because a static keeps its value when the test is repeated.
    static float reported;
    reported = 0;
    for (int piece = 0; piece < 3; ++piece)
        vocoder.ProcessFrame(kRate / 2, 0, [](float percent) { reported = percent; });
    // Three pieces of 22050 frames make 66150, the whole second at a ratio of 1.5.
    EXPECT_EQ(vocoder.GetOutputCount(), 3 * kRate / 2);
    EXPECT_NEAR(reported, 100.0 * static_cast<double>(vocoder.GetInputPos()) / kRate, 1);
    EXPECT_NEAR(ToneDb(Steady(ring[0]), 440, kRate), 0, 0.5);
}

TEST(Vocoder, NeitherBlocksNorRatioChangesAllocate) {
    Stream stream(2, 2, 1.3);
    stream.vocoder.Controls().formantCorrection = true;
    stream.vocoder.SetFormantFactor(1.2f);
    Signal input = NoiseSignal(2, kBlock);
    ChannelPointers block = input.Pointers();

    // Counting starts once the stream, the input and its pointers exist, so their allocations
    // don't count.
    const AllocationCounter allocations;
    for (int i = 0; i < 20; ++i) {
        // The block size shrinks by one each time, so the blocks don't fall into step with the
        // hops.
        stream.vocoder.Process(block, kBlock - i);
        stream.vocoder.SetPitchRatio(0.5 + 0.1 * i);
    }
    EXPECT_EQ(allocations.Count(), 0u);
}

}  // namespace
}  // namespace dsp::stretch::dezido
