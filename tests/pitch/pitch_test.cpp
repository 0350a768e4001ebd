#include <support/measures.h>
#include <support/signals.h>
#include <zerizizerid/pitch/detail/correction_planner.h>
#include <zerizizerid/pitch/pitch_correct_dsp.h>
#include <zerizizerid/pitch/stretch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace dsp::test {
namespace {

constexpr int kRate = 44100;

void Start(PitchCorrectDSP& effect, std::size_t duration, bool profilePass, bool realTime) {
    effect.SetChannels(1);
    effect.SetDuration(static_cast<long long>(duration));
    effect.Initialize(profilePass, realTime);
    effect.Resume();
}

void Measure(PitchCorrectDSP& effect, const Samples& clip) {
    Start(effect, clip.size(), true, false);
    effect.ProcessProfile(Signal{clip}.Pointers(), static_cast<int>(clip.size()), false);
    effect.ProcessFinished();
}

Samples Render(PitchCorrectDSP& effect, const Samples& clip, std::size_t callFrames) {
    Start(effect, clip.size(), false, false);
    Signal in{Padded(clip, effect.GetLatency(false))}, out(1, in.Frames());
    for (std::size_t at = 0; at < in.Frames(); at += callFrames) {
        const int frames = static_cast<int>(std::min(callFrames, in.Frames() - at));
        effect.ProcessWithEnvelope(in.Pointers(at), out.Pointers(at), frames, false);
    }
    return out[0];
}

TEST(PitchCorrect, WithoutAnEnvelopeOnlyDelays) {
    const Samples clip = Noise(250000);
    for (const std::size_t callFrames : {100, 4096, 300000}) {
        PitchCorrectDSP effect;
        EXPECT_EQ(MaxDifference(Render(effect, clip, callFrames), Delayed(Padded(clip, 4920), 4920)), 0);
    }
}

TEST(PitchCorrect, MeasuresThePeriod) {
    for (const double hz : {85.0, 220.0, 441.0, 880.0}) {
        for (const Samples& tone :
             {Sine(20000, hz, kRate), HarmonicTone(20000, hz, kRate, {0.4, 0.3, 0.2})}) {
            PitchCorrectDSP effect;
            Measure(effect, tone);
            std::vector<float> profile;
            effect.GetPitchProfile(profile);
            ASSERT_EQ(profile.size(), 14u);
            for (const float period : profile) EXPECT_NEAR(period, kRate / hz, 0.3) << hz;
        }
    }
}

TEST(PitchCorrect, TunesWhatIsWithinRange) {
    const Samples clip = Sine(kRate, 450, kRate, 0.5);
    for (const auto& [rangeCents, wantHz] : {std::pair{110.0f, 440}, {20.0f, 450}}) {
        PitchCorrectDSP effect;
        effect.SetParameter(PitchCorrectDSP::kRangeCents, rangeCents);
        Measure(effect, clip);
        PitchCorrectDSP copy(effect);
        EXPECT_NEAR(Cents(MeasurePitch(Slice(Render(copy, clip, 512), 15000, 16000), kRate), wantHz), 0, 5);
    }
}

TEST(PitchCorrect, InRealTimeWritesEveryFrameOfALowVoiceAcrossAResume) {
    PitchCorrectDSP effect;
    Signal in{HarmonicTone(102400, 70, kRate, {0.4, 0.3, 0.2})}, out{Constant(102400, 9)};
    Start(effect, in.Frames(), false, true);
    for (std::size_t at = 0; at < in.Frames(); at += 64) {
        if (at == 64000) effect.Resume();
        effect.Process(in.Pointers(at), out.Pointers(at), 64);
    }
    EXPECT_EQ(std::ranges::count(out[0], 9.0f), 22830);
    EXPECT_NEAR(Cents(MeasurePitch(Slice(out[0], 70000), kRate), 73.416), 0, 10);
}

TEST(PitchCorrect, SurvivesExtremeRatiosPeriodsAndLengths) {
    for (const int rate : {8000, 96000})
        for (const double ratio : {0.5, 2.0})
            for (const float period : {0.0f, 600.0f, 2047.0f})
                for (const int frames : {0, 100, rate / 4}) {
                    PitchCorrectDSP effect;
                    effect.SetSampleRate(rate);
                    effect.SetParameter(PitchCorrectDSP::kBlockwiseEnd, ratio > 1 && period > 0);
                    effect.SetCorrectionWL(std::vector(7, period));
                    effect.SetCorrectionEnvelope(0, std::vector(20, ratio));
                    EXPECT_LT(Peak(Render(effect, Noise(frames), 300)), 3);
                }
}

TEST(PitchCorrect, PlansTowardsTheNearestNote) {
    EXPECT_EQ(pitch::GetCorrectRatio(50, kRate, pitch::GetFrequencies(441, 2, 1)), 1);
    pitch::BlockTrack track{{100, 100, 145, 100, 0, 100, 100}, {}};
    pitch::CorrectionPlanner{pitch::GetFrequencies(440, 11, 0), kRate, 110, 2}.CalculateCorrections(7, track);
    EXPECT_EQ(track.profile, std::vector(7, 100.0f));
    EXPECT_NEAR(track.envelope[3], 440.0 / 441, 1e-12);
    EXPECT_NEAR(track.envelope[0], (2 + 4.5 * 440 / 441) / 6.5, 1e-12);
}

Samples Shifted(const Samples& samples, std::initializer_list<float> parameters) {
    Stretch shifter;
    shifter.SetChannels(1);
    for (int index = 0; const float value : parameters) shifter.SetParameter(index++, value);
    shifter.Resume();
    Signal signal{samples};
    const int half = static_cast<int>(samples.size() / 2);
    shifter.Process(signal.Pointers(), signal.Pointers(), half);
    Stretch(shifter).Process(signal.Pointers(half), signal.Pointers(half), half);
    return signal[0];
}

TEST(Stretch, AtTheDefaultsOnlyDelays) {
    const Samples in = Noise(200000), out = Shifted(in, {});
    EXPECT_EQ(Stretch().GetLatency(), 28902);
    EXPECT_EQ(Peak(Slice(out, 0, 28902)), 0);
    EXPECT_EQ(MaxDifference(Slice(out, 40000), Slice(Delayed(in, 28787), 40000)), 0);
}

TEST(Stretch, MultipliesTheFrequency) {
    for (const float quality : {1.0f, 2.0f})
        for (const float ratio : {0.5f, 0.8f, 1.25f, 2.0f}) {
            const Samples out = Shifted(Sine(60000, 440, kRate), {ratio, quality});
            EXPECT_NEAR(MeasurePitch(Slice(out, 40000), kRate) / 440 / ratio, 1, 0.005);
        }
}

TEST(Stretch, LongSegmentsLeaveNoGapOnceStarted) {
    const Samples out = Slice(Shifted(Constant(300000, 1), {2, 2, 5, 50}), 2 * kRate);
    EXPECT_GT(std::ranges::min(out), 0.9f);
}

}  // namespace
}  // namespace dsp::test
