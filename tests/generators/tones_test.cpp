/*
 * Checks TonesDSP sample by sample or by spectrum against signals that can be worked out by hand.
 * Make builds a tone from a duration and a list of parameters applied in order, and Play runs a
 * copy of it over a signal in place, so the input is also what remains wherever the tone writes
 * nothing. Most expectations follow from amplitude = 10^(dB / 20) and from frequencies that fit
 * the rate or the duration evenly.
 */
#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/generators/tones.h>

#include <cmath>
#include <numbers>

namespace dsp::test {
namespace {

using namespace tones;
using Settings = std::initializer_list<std::pair<int, float>>;

// Make sets no rate, so this has to equal the one a new TonesDSP starts with.
constexpr double kRate = 44100;
constexpr double kPi = std::numbers::pi;

// The duration is in frames and is the length over which a sweep runs from its start values to its
// end values.
TonesDSP Make(Settings settings, long long duration = 44100) {
    TonesDSP tone;
    tone.SetDuration(duration);
    for (const auto& [index, value] : settings) tone.SetParameter(index, value);
    return tone;
}

// Takes the tone by value, so playing does not advance the caller's tone.
Signal Play(TonesDSP tone, Signal signal) {
    tone.SetChannels(signal.Channels());
    return RunInPlace(std::move(signal), 500, [&](float** io, int frames) { tone.Process(io, io, frames); });
}

Samples Play(const TonesDSP& tone, std::size_t frames) {
    return Play(tone, Signal(1, frames))[0];
}

TEST(Tones, DefaultsToASineWithOffsetsOnTheSecondChannelAlone) {
    // The default gain of -6 dB gives the amplitude 10^(-6 / 20) = 0.501187. The third channel
    // must match the first, which shows that the offsets reach index 1 alone.
    const Signal out =
        Play(Make({{kSecondChannelPhase, 90}, {kSecondChannelFrequency, 1}}), Signal(3, 44100));
    EXPECT_LT(MaxDifference(out[0], Sine(44100, 440, kRate, 0.501187)), 1e-6);
    EXPECT_LT(MaxDifference(out[1], Sine(44100, 441, kRate, 0.501187, kPi / 2)), 1e-6);
    EXPECT_EQ(out[2], out[0]);
}

TEST(Tones, DrawsEachWaveform) {
    // An eighth of the rate makes one cycle exactly eight samples long. A negative shape leaves
    // the default shape in place.
    const auto cycle = [](float waveform, float shape) {
        TonesDSP tone = Make({{kWaveform, waveform}, {kStartFrequency, kRate / 8}, {kGain, 0}});
        if (shape >= 0) tone.SetParameter(kStartShape, shape);
        return Play(tone, 8);
    };
    // For the sine the shape is an exponent that keeps the sign: sin 45° = 0.7071, and its square
    // is 0.5.
    EXPECT_LT(MaxDifference(cycle(0, 2), Samples{0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5}), 1e-6);
    EXPECT_EQ(cycle(1, -1), (Samples{0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5}));
    EXPECT_EQ(cycle(1, 0), (Samples{1, 0.75, 0.5, 0.25, 0, -0.25, -0.5, -0.75}));
    // Here the shape is the percentage of the cycle spent high: 25 % of eight samples is two.
    EXPECT_EQ(cycle(2, 25), (Samples{1, 1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(cycle(4, -1), Silence(8));

    // One second holds 440 whole cycles, so no partial cycle disturbs the mean. A step of 11.44 dB
    // means that each harmonic has about 0.268 times the amplitude of the one before.
    const Samples geometric = Play(Make({{kWaveform, 3}}), 44100);
    EXPECT_NEAR(Mean(geometric), 0, 1e-5);
    for (int k = 1; k < 5; ++k)
        EXPECT_NEAR(ToneDb(geometric, 440 * k, kRate) - ToneDb(geometric, 440 * (k + 1), kRate), 11.44, 0.01);
}

TEST(Tones, SumsThePartialsThatAreOn) {
    // The partial at index 2 gets a full level but is never turned on, so it must stay silent. The
    // one at index 1 sounds at 2.5 * 440 = 1100 Hz with amplitude 0.1.
    const Samples out = Play(Make({{kGain, 0},
                                   {kStartLevel + 1, -20},
                                   {kStartRatio + 1, 2.5},
                                   {kPartialOn + 1, 1},
                                   {kStartLevel + 2, 0}}),
                             4410);
    EXPECT_LT(MaxDifference(out, Mixed(Sine(4410, 440, kRate), Sine(4410, 1100, kRate, 0.1))), 1e-6);
}

TEST(Tones, SweepsUnlessHeld) {
    const auto hzAtMiddle = [](float hold, float logarithmic) {
        // The slice read below is centred on frame 220500, half of the duration. There a
        // logarithmic sweep has reached sqrt(100 * 10000) = 1000 Hz and a linear one (100 + 10000)
        // / 2 = 5050 Hz.
        const Samples out = Play(Make({{kHold, hold},
                                       {kLogarithmicSweep, logarithmic},
                                       {kStartFrequency, 100},
                                       {kEndFrequency, 10000}},
                                      441000),
                                 222000);
        return DominantFrequency(Slice(out, 219000, 3000), kRate);
    };
    EXPECT_NEAR(hzAtMiddle(0, 1), 1000, 5);
    EXPECT_NEAR(hzAtMiddle(0, 0), 5050, 5);
    EXPECT_NEAR(hzAtMiddle(1, 1), 100, 1);

    // A square that is high for 100 % of its cycle is a constant 1, so the output is the level
    // itself. It falls linearly in amplitude, not in dB, by about 0.001 a frame, and keeps that
    // slope for the 500 frames after the duration ends.
    const Samples fade = Play(
        Make(
            {{kHold, 0}, {kWaveform, 2}, {kStartShape, 100}, {kEndShape, 100}, {kGain, 0}, {kEndLevel, -120}},
            1000),
        1500);
    EXPECT_LT(MaxDifference(fade, Ramp(1500, 1, -0.001)), 1e-5);
}

TEST(Tones, ModulationMakesBesselSidebandsAndStaysAboveZero) {
    // A depth of 50 Hz at a rate of 50 Hz is a modulation index of 1, so the carrier is J0(1) =
    // 0.7652 and the first sideband J1(1) = 0.4401.
    const Samples out =
        Play(Make({{kGain, 0}, {kStartModulationDepth, 50}, {kStartModulationRate, 50}}), 44100);
    EXPECT_NEAR(MeasureTone(out, 440, kRate).amplitude, 0.7652, 1e-3);
    EXPECT_NEAR(MeasureTone(out, 490, kRate).amplitude, 0.4401, 1e-3);

    // A restart holds the depth 1 Hz below the frequency, or 1 % below where that is the closer.
    const struct { float hz, depth; } limits[] = {{440, 439}, {50, 49.5f}, {0.5f, 0.495f}};
    for (const auto& l : limits) {
        // At 50 Hz the two limits are 49 and 49.5, and the higher one holds. The end depth has the
        // same excessive value but must stay as it was set.
        TonesDSP tone =
            Make({{kStartFrequency, l.hz}, {kStartModulationDepth, 1000}, {kEndModulationDepth, 1000}});
        tone.Initialize();
        EXPECT_FLOAT_EQ(tone.GetParameter(kStartModulationDepth), l.depth) << l.hz;
        EXPECT_EQ(tone.GetParameter(kEndModulationDepth), 1000);
    }
}

TEST(Tones, CombinesWithTheInput) {
    // At 30 degrees the sine is 0.5, the gain 0.1 and the offset 0.1, with an input of 0.4. Mode 0
    // gives 0.05 + 0.1, mode 1 gives 0.4 * 0.15, mode 2 gives 0.4 / 0.5 * 0.1 without the offset,
    // and mode 3 gives 0.4 + 0.15. At -1000 dB mode 3 leaves the offset alone, without the input.
    const auto first = [](float mode, float phase, float levelDb) {
        const TonesDSP tone = Make({{kOutputMode, mode},
                                    {kStartPhase, phase},
                                    {kStartLevel, levelDb},
                                    {kGain, -20},
                                    {kDcOffset, 10}});
        return Play(tone, Signal{Samples{0.4f}})[0][0];
    };
    EXPECT_NEAR(first(0, 30, 0), 0.15, 1e-6);
    EXPECT_NEAR(first(1, 30, 0), 0.06, 1e-6);
    EXPECT_NEAR(first(2, 30, 0), 0.08, 1e-6);
    EXPECT_EQ(first(2, 0, 0), 0);
    EXPECT_NEAR(first(3, 30, 0), 0.55, 1e-6);
    EXPECT_EQ(first(3, 30, -1000), 0.1f);
}

// The input over the tone, but 0 where the tone lies within 0.0001 of zero. A tone that does not divide the
// rate crosses zero at ever new phases, so some of its samples come close.
TEST(Tones, DividesOnlyWhereTheToneIsClearOfZero) {
    const Settings settings = {{kStartFrequency, 440.3f}, {kGain, 0}};
    const Samples tone = Play(Make(settings), 44100);
    TonesDSP divide = Make(settings);
    divide.SetParameter(kOutputMode, 2);
    const Samples out = Play(divide, Signal{Constant(44100, 0.5)})[0];
    // Counts the samples just above the threshold. Without some of them the test would also pass
    // with a threshold as high as 0.001.
    int near = 0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        const float t = tone[i];
        near += std::abs(t) >= 1e-4f && std::abs(t) < 1e-3f ? 1 : 0;
        if (std::abs(t) < 1e-4f)
            EXPECT_EQ(out[i], 0) << i;
        else
            ASSERT_NEAR(out[i], 0.5 / t, 1e-5 * std::abs(0.5 / t)) << i;
    }
    EXPECT_GT(near, 5);
}

TEST(Tones, RestartsOnlyWhenAParameterChanges) {
    TonesDSP tone = Make({});
    Signal out(2, 10);
    // A sine starts at 0, so a first sample of exactly 0 tells a restart from a tone that runs on.
    // Setting -6 a second time changes nothing, and the tone goes on from frame 10.
    const auto nextStart = [&](float gainDb) {
        tone.SetParameter(kGain, gainDb);
        tone.Process(nullptr, out.Pointers(), 10);
        return out[0][0];
    };
    EXPECT_EQ(nextStart(-6), 0);
    EXPECT_NE(nextStart(-6), 0);
    EXPECT_EQ(nextStart(-7), 0);
}

TEST(Tones, WritesNothingWithoutADurationOrARate) {
    const Signal marked{Constant(4, 9)};
    EXPECT_EQ(Play(Make({}, 0), marked), marked);
    TonesDSP tone = Make({});
    tone.SetSampleRate(0);
    EXPECT_EQ(Play(tone, marked), marked);
}

TEST(Tones, TheRateParameterScalesFrequenciesButStoresNothing) {
    // The rate comes last so that it acts on frequencies already set: 440 * 48000 / 44100 =
    // 478.91, while 21000 would become 22857 and stops at half the unchanged rate of 44100.
    TonesDSP tone = Make({{kEndFrequency, 21000}, {kStartLevel + 1, -200}, {kSampleRate, 48000}});
    EXPECT_NEAR(tone.GetParameter(kStartFrequency), 478.91, 0.01);
    EXPECT_EQ(tone.GetParameter(kEndFrequency), 22050);
    EXPECT_EQ(tone.GetParameter(kSampleRate), 44100);
    EXPECT_NEAR(tone.GetParameter(kStartLevel + 1), -200, 1e-3);
    EXPECT_EQ(tone.GetParameter(kStartLevel + 2), -120);

    tone.SetSampleRate(48000);
    // Starting at -1 shows whether GetBounds wrote both values.
    float min = -1;
    float max = -1;
    tone.GetBounds(kSecondChannelFrequency, min, max);
    EXPECT_EQ(std::pair(min, max), std::pair(0.0f, 24000.0f));
}

}  // namespace
}  // namespace dsp::test
