#include <zerizizerid/stretch/dezido/detail/pitch/pitch.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>

#include <array>
#include <cmath>

namespace dsp::test {
namespace {

using namespace stretch::dezido;

constexpr float kRate = 44100;

Samples Tone(double period, std::size_t frames = 8000) {
    std::vector<double> sawtooth;
    for (int harmonic = 1; harmonic <= 40; ++harmonic) sawtooth.push_back(0.3 / harmonic);
    return HarmonicTone(frames, 1 / period, 1, sawtooth);
}

Pitch Analyzer(bool refine = false) {
    Pitch pitch;
    pitch.Init(kRate, 44, 980, 245);
    pitch.SetHarmonicRefine(refine);
    return pitch;
}

/// A query for the middle of a signal, which it keeps alive.
struct Middle : PitchQuery {
    explicit Middle(Signal samples) : signal(std::move(samples)), pointers(signal.Pointers()) {
        data = pointers.Get();
        channels = signal.Channels();
        ringLength = static_cast<unsigned>(signal.Frames());
        centre = ringLength / 2;
        levels = 4;
    }
    explicit Middle(const Samples& mono) : Middle(Signal{mono}) {}

    Signal signal;
    ChannelPointers pointers;
};

TEST(DezidoAnalysisHelpers, KeepTheirEdgeRules) {
    const float values[] = {9, 1, 5, 2, 5, 9};
    EXPECT_EQ(RangeMaxIndex(values, 1, 4), 2);
    EXPECT_EQ(RangeMaxIndex(values, 1, 5), 5);
    EXPECT_EQ(RangeMaxIndex(values, 3, 2), 3);
    EXPECT_EQ(PositiveModulo(-3072, 1000), 928u);
    EXPECT_NEAR(HzToMel(1000), 1000, 0.02);
}

TEST(DezidoPitch, FindsThePeriodOfAHarmonicTone) {
    for (const double period : {50.3, 100.5, 220.25, 441.7, 700.1}) {
        for (const bool refine : {false, true}) {
            SCOPED_TRACE(period);
            Pitch pitch = Analyzer(refine);
            const Middle tone{Tone(period)};
            pitch.DetectPitch(tone);
            const PitchEstimate found = pitch.DetectPitch(tone);
            EXPECT_NEAR(found.period, period, refine ? 0.02 : 0.5);
            EXPECT_NEAR(found.lag, found.period, 0.5);
            EXPECT_GE(found.level, 2u);
            const unsigned length = pitch.GetFrameLength();
            EXPECT_NEAR(found.rms, Rms(Slice(tone.signal[0], 4000 - length / 2, length)), 1e-5);
        }
    }
}

TEST(DezidoPitch, GradesSilenceAndNoiseLowAndHonoursTheLagLimits) {
    Pitch pitch = Analyzer();
    const PitchEstimate silence = pitch.DetectPitch(Middle{Silence(8000)});
    EXPECT_EQ(silence.period, 44);
    EXPECT_EQ(silence.level, 1u);
    EXPECT_LE(pitch.DetectPitch(Middle{Noise(8000)}).level, 1u);

    Middle tone{Tone(200)};
    tone.minLag = 300;
    tone.maxLag = 500;
    EXPECT_EQ(pitch.DetectPitch(tone).lag, 400u);
}

TEST(DezidoPitch, ReadsTheSumOfTwoChannelsAcrossTheEndsOfTheData) {
    const Samples left = Tone(137.3), right = Noise(8000, 0.1);
    const Samples sum = Mixed(left, right);
    const auto expectSame = [](const Middle& query, const Samples& laidOut, bool refine) {
        const PitchEstimate got = Analyzer(refine).DetectPitch(query);
        const PitchEstimate want = Analyzer(refine).DetectPitch(Middle{laidOut});
        EXPECT_EQ(got.period, want.period);
        EXPECT_EQ(got.rms, want.rms);
    };

    Middle query{Signal{left, right, Noise(8000, 1, 7)}};
    query.centre = 100;
    expectSame(query, Concatenated({Constant(3900, sum.front()), Slice(sum, 0, 4100)}), true);
    query.wrap = true;
    expectSame(query, Concatenated({Slice(sum, 4100), Slice(sum, 0, 4100)}), false);
    query.centre = 7900;
    expectSame(query, Concatenated({Slice(sum, 3900), Slice(sum, 0, 3900)}), true);
    query.wrap = false;
    expectSame(query, Concatenated({Slice(sum, 3900), Constant(3900, sum.back())}), true);
}

TEST(DezidoPitch, ListsCandidatesWithAMedianThatLagsByHalfItsHistory) {
    Pitch pitch = Analyzer(true);
    std::array<PitchCandidate, 6> list;
    const Middle tone{Tone(kRate / 220.0)};
    for (int call = 1; call <= 8; ++call) {
        pitch.DetectPitch(tone, list);
        EXPECT_NEAR(list[0].frequency, 220, 0.05);
        EXPECT_NEAR(list[5].frequency, call < 7 ? kRate / 512 : 220, 0.05) << call;
    }
    EXPECT_GT(list[0].confidence, 0.8);
    for (const PitchCandidate& candidate : list) {
        EXPECT_FLOAT_EQ(candidate.mel, static_cast<float>(HzToMel(candidate.frequency)));
        EXPECT_LE(candidate.confidence, list[0].confidence);
    }

    pitch.DetectPitch(Middle{Silence(8000)}, list);
    for (const PitchCandidate& candidate : list) EXPECT_EQ(candidate.confidence, 0);
}

TEST(DezidoPitch, OffersTheOctaveAboveWhenTheOddHarmonicsAreWeak) {
    Pitch pitch = Analyzer(true);
    std::array<PitchCandidate, 6> list;
    const Middle tone{Mixed(Tone(600), Scaled(Tone(300), 0.15))};
    pitch.DetectPitch(tone);
    pitch.DetectPitch(tone, list);
    EXPECT_NEAR(list[0].frequency, kRate / 600, 0.1);
    EXPECT_EQ(list[4].frequency, 2 * list[0].frequency);
}

TEST(DezidoPitch, SmoothedDetectorHoldsOnToARememberedOctave) {
    for (const bool remember : {true, false}) {
        Pitch pitch = Analyzer();
        const PitchEstimate low = pitch.DetectPitchSmoothed(Middle{Tone(300)}, 4410, remember);
        EXPECT_NEAR(low.period, 300, 0.5);
        EXPECT_EQ(low.level, 3u);
        EXPECT_EQ(pitch.DetectPitchSmoothed(Middle{Tone(150)}, 4410).lag, remember ? 300u : 150u);
        pitch.Reset();
        EXPECT_EQ(pitch.DetectPitchSmoothed(Middle{Tone(150)}, 4410).lag, 150u);
    }
}

// Unwindowed, the autocorrelation of a tone falls with the lag as the samples that overlap do. In the
// frame of 2450 samples the peak at twice a period of 400 keeps (2450 - 800) / (2450 - 400) = 0.8 of the
// first, more than two thirds; three periods of 300 alone keep (900 - 600) / (900 - 300) = 0.5 of it.
TEST(DezidoPitch, SmoothedDetectorHoldsARememberedOctaveWhileTheDoubledPeakKeepsTwoThirds) {
    const struct {
        double period;
        std::size_t toneFrames;
        unsigned lag;
    } cases[] = {{400, 8000, 800}, {300, 900, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        Pitch pitch = Analyzer();
        Middle low{Tone(2 * c.period)};
        low.minLag = static_cast<unsigned>(1.5 * c.period);
        EXPECT_EQ(pitch.DetectPitchSmoothed(low, 4410).lag, 2 * c.period);
        const std::size_t silence = (8000 - c.toneFrames) / 2;
        const Samples tone = Concatenated({Silence(silence), Tone(c.period, c.toneFrames), Silence(silence)});
        EXPECT_EQ(pitch.DetectPitchSmoothed(Middle{tone}, 4410).lag, c.lag);
    }
}

// Every peak of the autocorrelation of a harmonic tone lies near a multiple of its period, but a rough peak
// can lie a few bins of the short spectrum away from the partial it stands for. Refined, each candidate is
// a partial over one of the five harmonic numbers the refiner weighs.
TEST(DezidoPitch, RefinesEveryCandidateOntoAPartialOfTheTone) {
    for (const double f0 : {110.0, 220.0, 330.0}) {
        SCOPED_TRACE(f0);
        Pitch pitch = Analyzer(true);
        const Middle tone{Tone(kRate / f0)};
        std::array<PitchCandidate, 6> list;
        pitch.DetectPitch(tone, list);
        pitch.DetectPitch(tone, list);
        for (int i = 0; i < 5; ++i) {
            double nearest = 1e9;
            for (int h = 1; h <= 5; ++h) {
                const double partial = h * list[i].frequency;
                nearest = std::min(nearest, std::abs(partial - f0 * std::round(partial / f0)));
            }
            EXPECT_LT(nearest, 0.5) << "candidate " << i << " at " << list[i].frequency << " Hz";
        }
    }
}

TEST(DezidoLagPeaks, PrefersAShorterPeriodOnlyWhenItsMultiplesAgree) {
    using Peaks = std::vector<std::pair<int, float>>;
    const struct {
        Peaks peaks;
        bool checksMultiples;
        float period, octaveRatio, sideLevel;
    } cases[] = {
        {{{60, 0.7f}, {120, 1}, {180, 0.7f}}, false, 120, 0, 0.7f},
        {{{60, 0.7f}, {120, 1}, {180, 0.7f}}, true, 60, 0, 0},
        {{{60, 0.5f}, {120, 1}, {180, 0.5f}}, true, 120, 0.8f, 0.5f},
        {{{40, 0.7f}, {80, 0.7f}, {120, 1}}, true, 40, 0, 0},
        {{{119, 0.5f}, {120, 1}, {300, 0.25f}}, true, 120 - 1 / 6.f, 0, 0.25f},
        {{{1, 0.9f}, {6, 0.9f}, {8, 1}}, true, 1, 0, 0.9f},
    };
    for (const auto& c : cases) {
        Samples acf(1024);
        for (const auto& [lag, height] : c.peaks) acf[lag] = height;
        const LagPeak peak = LagPeakFinder{acf, {3, 200}, c.checksMultiples}.Next();
        EXPECT_NEAR(peak.period, c.period, 1e-4);
        EXPECT_NEAR(peak.octaveRatio, c.octaveRatio, 1e-4);
        EXPECT_EQ(peak.sideLevel, c.sideLevel);
    }
}

TEST(DezidoLagPeaks, WeighsEveryPeaksSurroundingsAgainstTheFirstPeak) {
    Samples acf(1024);
    acf[100] = 1;
    acf[130] = 0.36f;
    acf[190] = 0.19f;

    // A peak's extent ends where the values rise again.
    for (const int lag : {95, 105, 125, 135}) acf[lag] = 0.01f;
    LagPeakFinder peaks{acf, {3, 200}, false};
    EXPECT_NEAR(peaks.Next().confidence, 0.8, 1e-6);
    EXPECT_NEAR(peaks.Next().confidence, 0.8 * 0.9, 1e-6);
}

}  // namespace
}  // namespace dsp::test
