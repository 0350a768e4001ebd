#include <zerizizerid/stretch/zavor/zavor_engine_impl.h>

#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace dsp::stretch::zavor {
namespace {

using namespace test;

constexpr float kRate = 44100;

struct Job {
    float stretch = 1;
    float semitones = 0;
    bool formants = false;
    unsigned block = 512;
    float outputRate = kRate;
    SampleProperties properties{};
    std::function<void(ZavorEngineImpl&, int call)> beforeCall{};
    /// The engine's largest block; 0 makes it the calls' size.
    unsigned maxBlock = 0;
};

/// Plays a whole sound the way the engine asks for it.
Samples Play(const Samples& sound, const Job& job) {
    ZavorEngineImpl engine(kRate, job.maxBlock > 0 ? job.maxBlock : job.block, 0.5f);
    engine.SetStretchFactor(job.stretch);
    engine.SetPitchShift(job.semitones);
    engine.Setup(job.outputRate, &job.properties, 1, static_cast<unsigned>(sound.size()));
    engine.SetFormantPreserve(job.formants);

    Samples out;
    const float* in = sound.data();
    for (int call = 0;; ++call) {
        if (job.beforeCall) job.beforeCall(engine, call);
        const unsigned frames = std::min(job.block, engine.GetRemainingOutput());
        if (frames == 0) return out;
        const unsigned required = engine.GetRequiredInput(frames);
        const auto offset = static_cast<unsigned>(out.size());
        out.resize(offset + frames);
        float* const channel = out.data();
        engine.ProcessPlanar(frames, &in, &channel, required, offset);
        in += required;
    }
}

/// Its period is a whole number of frames, so that dropping many periods in a row does not detune it.
constexpr double kToneHz = 210;

Samples Tone(std::size_t frames) {
    return HarmonicTone(frames, kToneHz, kRate, {0.4, 0.2, 0.1});
}

TEST(ZavorEngine, KeepsItsSettingsAndDoesNothingWithoutASound) {
    ZavorEngine::Create(nullptr, kRate, 512, 0);
    ZavorEngine* engine = nullptr;
    ZavorEngine::Create(&engine, kRate, 0, 5);
    EXPECT_EQ(engine->GetMaxBlockSize(), 32u);
    engine->SetStretchFactor(10);
    engine->SetStretchFactor(std::numeric_limits<float>::quiet_NaN());
    engine->SetPitchShift(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(engine->GetRequiredInput(32) + engine->GetWorstCaseInput(32, 1) + engine->GetRemainingOutput(),
              0u);
    engine->ProcessInterleaved(32, nullptr, nullptr, 32, 0);

    auto& impl = static_cast<ZavorEngineImpl&>(*engine);
    impl.SetFormantPreserve(true);
    engine->Setup(kRate, nullptr, 2, 1000);
    EXPECT_FALSE(impl.GetFormantPreserve());
    EXPECT_EQ(engine->GetStretchFactor(), 10);
    EXPECT_EQ(engine->GetPitchShift(), 0);
    EXPECT_EQ(engine->GetRemainingOutput(), 8000u);
    engine->Setup(0, nullptr, 2, 1000);
    EXPECT_EQ(engine->GetRemainingOutput(), 0u);
    ZavorEngine::Destroy(engine);
}

TEST(ZavorEngine, IsTransparentAtRest) {
    const Samples sound = Programme(1, 44100, kRate)[0];
    const std::size_t kept = sound.size() - 2 * 1213;
    for (const bool formants : {false, true}) {
        const Samples out = Play(sound, {.formants = formants});
        ASSERT_EQ(out.size(), sound.size());
        EXPECT_LT(MaxDifference(Slice(out, 0, kept), Slice(sound, 0, kept)), 2e-3 * Peak(sound));
    }
}

// At rest the end of the sound fades out over its last 8 ms along the rising half of a Hann window, played at
// any rate.
TEST(ZavorEngine, FadesOutTheLast8Ms) {
    for (const float outputRate : {kRate, 48000.0f}) {
        const Samples out = Play(Constant(20000, 0.5), {.outputRate = outputRate});
        for (const double share : {1.5, 1.0, 0.75, 0.5, 0.25, 0.0}) {
            const auto back = static_cast<std::size_t>(share * 0.008 * outputRate);
            const double want = 0.5 * std::pow(std::sin(std::numbers::pi / 2 * std::min(share, 1.0)), 2);
            EXPECT_NEAR(out[out.size() - 1 - back], want, 5e-3) << outputRate << " Hz, " << share;
        }
    }
}

// Compressed, a steady level loses the end of its own fade, and keeps its level up to the output's last 32
// frames. Over those it falls to silence along a half cosine, so is near half way down in the middle of them,
// whichever calls they fall in.
TEST(ZavorEngine, FadesTheOutputsLast32FramesWhereTheSoundsFadeIsLost) {
    constexpr double kLevel = 0.5;
    const struct {
        float stretch;
        unsigned block;
    } cases[] = {{0.8f, 512}, {0.8f, 1}, {0.8f, 100}, {0.8f, 4096}, {0.125f, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stretch << " x, calls of " << c.block);
        const Samples out =
            Play(Constant(44100, kLevel), {.stretch = c.stretch, .block = c.block, .maxBlock = 512});
        const auto back = [&](std::size_t frames) { return out[out.size() - frames] / kLevel; };
        EXPECT_NEAR(back(64), 1, 0.01);
        EXPECT_NEAR(back(33), 1, 0.02);
        EXPECT_NEAR(back(16), 0.5, 0.2);
        EXPECT_LT(back(1), 0.01);
    }
}

// A stretched or shifted sound can lose its last periods, and with them the end of its own fade. The output
// still ends at silence, whichever calls it is asked for in and though the stretch rises in its last frames,
// and gets there in no step of a tenth of its level or more: a sudden stop is heard as a click. Beyond the
// end it stays silent.
TEST(ZavorEngine, EndsAtSilenceWithoutAStepWhateverTheCalls) {
    constexpr double kLevel = 0.5;
    const struct {
        double hz;
        float stretch, semitones;
        unsigned block;
        bool tonal;
        float stretchAtTheEnd = 0;
    } cases[] = {{210, 0.98f, 0, 512, false}, {441, 0.8f, 0, 512, false},   {330, 0.7f, 0, 512, false},
                 {210, 0.5f, 0, 512, true},   {210, 1, -12, 512, true},     {210, 1, -5, 512, false},
                 {210, 0.98f, 0, 100, false}, {210, 0.98f, 0, 4096, false}, {210, 0.98f, 0, 1, false},
                 {210, 0.98f, 0, 1, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.hz << " Hz, " << c.stretch << " x, " << c.semitones << " semitones, calls of "
                     << c.block << ", then " << c.stretchAtTheEnd << " x");
        const auto raiseStretch = [&](ZavorEngineImpl& engine, int) {
            if (c.stretchAtTheEnd > 0 && engine.GetRemainingOutput() < 20)
                engine.SetStretchFactor(c.stretchAtTheEnd);
        };
        Samples out = Play(Sine(44100, c.hz, kRate, kLevel), {.stretch = c.stretch,
                                                              .semitones = c.semitones,
                                                              .block = c.block,
                                                              .properties = {.tonal = c.tonal},
                                                              .beforeCall = raiseStretch,
                                                              .maxBlock = 512});
        EXPECT_LT(std::abs(out.back()), kLevel / 100);
        // Silence follows the stream, so its last sample is a step too.
        out.push_back(0);
        double steepest = 0;
        for (std::size_t at = out.size() - FramesIn(0.002, kRate); at < out.size(); ++at)
            steepest = std::max<double>(steepest, std::abs(out[at] - out[at - 1]));
        EXPECT_LT(steepest, kLevel / 10);
    }

    // Every channel of a stereo sound ends so, and beyond the end stays silent.
    const Samples sounds[] = {Sine(44100, 210, kRate, kLevel), Sine(44100, 441, kRate, kLevel)};
    ZavorEngineImpl engine(kRate, 512, 0.5f);
    engine.SetStretchFactor(0.8f);
    engine.Setup(kRate, nullptr, 2, 44100);
    const float* in[] = {sounds[0].data(), sounds[1].data()};
    Samples outs[] = {Samples(600, 1), Samples(600, 1)};
    float* const out[] = {outs[0].data(), outs[1].data()};
    unsigned last = 0;
    while (const unsigned frames = std::min(512u, engine.GetRemainingOutput())) {
        const unsigned required = engine.GetRequiredInput(frames);
        engine.ProcessPlanar(frames, in, out, required, 0);
        for (const float*& channel : in) channel += required;
        last = frames;
    }
    for (const Samples& channel : outs) EXPECT_LT(std::abs(channel[last - 1]), kLevel / 100);
    engine.ProcessPlanar(600, in, out, 0, 0);
    for (const Samples& channel : outs) EXPECT_EQ(Peak(channel), 0);
}

TEST(ZavorEngine, GivesASteadyToneItsNewLengthAndPitchWithoutGaps) {
    const Job jobs[] = {{1.25f, 0},
                        {0.7f, 5},
                        {2, -7, true},
                        {0.125f, -24, true},
                        {0.125f, 0, false, 32},
                        {8, 24, false, 128},
                        {1, 3, true, 8192, 48000},
                        {1.5f, -2, false, 512, 22050, {.tonal = true}}};
    for (Job job : jobs) {
        // At the usual sensitivity the beating of a low tone in the detector's short frames passes for
        // attacks.
        job.properties.transientSensitivity = 0.3f;
        SCOPED_TRACE(testing::Message() << job.stretch << " x, " << job.semitones << " semitones");
        const Samples sound = Tone(FramesIn(2 / job.stretch, kRate));
        const Samples out = Play(sound, job);
        EXPECT_NEAR(out.size(), sound.size() * job.stretch * job.outputRate / kRate, 1);

        const Samples steady = Slice(out, 0, out.size() * 3 / 4);
        const double wantHz = kToneHz * std::exp2(job.semitones / 12);
        const double hz =
            MeasurePitch(Slice(steady, 8192, 16384), job.outputRate, 0.8 * wantHz, 1.2 * wantHz);
        EXPECT_NEAR(hz, wantHz, wantHz / 100);
        const std::size_t period = FramesIn(1 / wantHz, job.outputRate);
        for (std::size_t at = 0; at + period < steady.size(); at += period)
            ASSERT_GT(Rms(Slice(steady, at, period)), job.formants ? 0.03 : 0.2) << at;
    }
}

// Two octaves down and up, the tone's fundamental is where the shift puts it.
TEST(ZavorEngine, ShiftsThePitchUpToTwoOctavesEitherWay) {
    for (const float semitones : {-24.0f, -18.0f, 24.0f}) {
        const Samples out = Play(Tone(88200), {.semitones = semitones});
        const double wantHz = kToneHz * std::exp2(semitones / 12);
        EXPECT_NEAR(PowerSpectrum(Slice(out, 16384, 32768), kRate).PeakHz(0.4 * wantHz, 2.5 * wantHz), wantHz,
                    0.05 * wantHz)
            << semitones;
    }
}

// The analysis takes lengths from 10 to 100 ms, and holds those beyond at the nearer end.
TEST(ZavorEngine, TakesAnalysisLengthsFrom10To100Ms) {
    const Samples sound = Tone(22050);
    const auto played = [&](float ms) {
        return Play(sound, {.stretch = 1.5f, .properties = {.analysisMs = ms}});
    };
    EXPECT_EQ(played(5), played(10));
    EXPECT_NE(played(12), played(10));
    EXPECT_EQ(played(150), played(100));
    EXPECT_NE(played(90), played(100));
}

TEST(ZavorEngine, LeavesNoGapWhenAnEarlyAttackIsOwedMoreThanHasBeenPlayed) {
    const Samples sound = Mixed(HarmonicTone(22050, 220, kRate, {0.4, 0.2, 0.1}), Impulse(22050, 2500));
    const Samples out = Play(sound, {.stretch = 8, .semitones = 24});
    for (std::size_t at = 0; at < out.size() / 2; at += 200) ASSERT_GT(Rms(Slice(out, at, 200)), 0.1) << at;
}

TEST(ZavorEngine, FinishesWhenCompressionEndsAtAnyCall) {
    for (int changeAt = 0; changeAt < 16; ++changeAt) {
        const auto change = [=](ZavorEngine& engine, int call) {
            if (call == changeAt) engine.SetStretchFactor(1);
        };
        EXPECT_EQ(Play(Tone(16384), {.stretch = 0.5f, .beforeCall = change}).size(), 16384u - 512 * changeAt);
    }
}

TEST(ZavorEngine, PlaysEachClickOnceAndOnTime) {
    constexpr std::size_t kSpacing = 22050;
    constexpr std::size_t kClicks = 48;
    // In digital silence rounding alone would choose the periods.
    const Samples sound =
        Mixed(Clicks(kClicks * kSpacing, kSpacing / 2, kSpacing), Noise(kClicks * kSpacing, 1e-3));
    // The fade of a repeated grain may touch a click, and leave a faint echo before it.
    constexpr float kRepeat = 0.25f;
    const Samples out = Play(sound, {.stretch = 2, .block = 4096});
    std::size_t clean = 0;
    for (std::size_t click = 0; click < kClicks; ++click) {
        const Samples part = Slice(out, 2 * click * kSpacing, 2 * kSpacing);
        const auto heard = std::ranges::count_if(part, [](float sample) { return sample > kRepeat; });
        clean += heard == 1 && std::abs(static_cast<double>(PeakPosition(part)) - kSpacing) < 0.01 * kRate;
    }
    // One click lies at the edge of a block of input, where the detector is blind.
    EXPECT_GE(clean, kClicks - 1);
}

TEST(ZavorEngine, KeepsFormantsInPlaceWhenAsked) {
    const Samples vowel = Vowel(44100, 160, kRate);
    const auto tiltDb = [](const Samples& sound) {
        const PowerSpectrum spectrum(Slice(sound, 16384, 16384), kRate);
        return spectrum.BandDb(2200, 2700) - spectrum.BandDb(3400, 3900);
    };
    const double sourceTiltDb = tiltDb(vowel);
    EXPECT_LT(tiltDb(Play(vowel, {1, 7, false})), sourceTiltDb - 30);
    EXPECT_NEAR(tiltDb(Play(vowel, {1, 7, true})), sourceTiltDb, 8);
}

// A formant 18 dB above its surroundings, at 1200 Hz, stays there and keeps its height within 3 dB when the
// pitch moves by up to an octave.
TEST(ZavorEngine, KeepsTheHeightOfAFormantWhenAsked) {
    std::vector<double> partials;
    for (double hz = 150; hz < 8000; hz += 150)
        partials.push_back(0.05 * std::pow(10, 18.0 / 20 * std::exp(-std::pow((hz - 1200) / 300, 2))));
    const Samples tone = HarmonicTone(66150, 150, kRate, partials);
    const auto heightDb = [](const Samples& sound) {
        const PowerSpectrum spectrum(Slice(sound, 16384, 32768), kRate);
        return spectrum.BandDb(1000, 1400) - (spectrum.BandDb(200, 700) + spectrum.BandDb(2600, 3800)) / 2;
    };
    for (const float semitones : {-7.0f, 7.0f, 12.0f})
        EXPECT_NEAR(heightDb(Play(tone, {1, semitones, true})), heightDb(tone), 3) << semitones;
}

TEST(ZavorEngine, SurvivesShortSoundsAndWildChanges) {
    for (const std::size_t length : {0, 1, 127, 352, 2426, 2900, 3300, 30000}) {
        const Samples dice = Noise(4096, 1, length + 1);
        const auto change = [&](ZavorEngineImpl& engine, int call) {
            const float* roll = &dice[4 * call % dice.size()];
            engine.SetStretchFactor(std::exp2(4 * roll[0]));
            engine.SetPitchShift(30 * roll[1]);
            engine.SetFormantPreserve(roll[2] > 0);
            engine.SetFormantShift(3000 * roll[3]);
        };
        EXPECT_TRUE(AllFinite(Play(Bursts(length, 0, 5000, 900, 0.3), {.block = 64, .beforeCall = change})));
    }
}

TEST(ZavorEngine, CountsInputWithoutOutputAndTakesAnyAmountOfIt) {
    constexpr unsigned kLength = 20000;
    Samples sound = Constant(400000, 0.5);
    ZavorEngineImpl engine(8000, 512, 0);
    engine.Setup(8000, nullptr, 1, kLength);
    for (unsigned frame = 0; frame < kLength; ++frame)
        engine.ProcessInterleaved(0, sound.data(), nullptr, 1, 0);
    EXPECT_EQ(engine.GetRequiredInput(4 * kLength), 0u);

    Samples out(kLength);
    engine.ProcessInterleaved(kLength, nullptr, out.data(), 0, 0);
    EXPECT_LT(MaxDifference(Slice(out, 0, 19000), Slice(sound, 0, 19000)), 5e-3);
    engine.ProcessInterleaved(512, sound.data(), out.data(), 400000, 0);
    EXPECT_EQ(engine.GetRequiredInput(4 * kLength), 0u);
}

TEST(ZavorEngine, ConvertsEveryChannelSaturatesAndHonoursTheOffset) {
    constexpr unsigned kFrames = 8000;
    constexpr unsigned kOffset = 5;
    for (const unsigned channels : {1, 2, 3}) {
        Signal sound = NoiseSignal(channels, kFrames);
        Samples floats;
        std::vector<std::int16_t> shorts, planarShorts(channels * kFrames);
        for (unsigned i = 0; i < channels * kFrames; ++i) {
            float& sample = sound[i % channels][i / channels];
            shorts.push_back(static_cast<std::int16_t>(sample * 32767));
            floats.push_back(sample = shorts.back() / 32768.0f);
            planarShorts[i % channels * kFrames + i / channels] = shorts.back();
        }
        std::vector<std::int16_t*> planes;
        for (unsigned channel = 0; channel < channels; ++channel)
            planes.push_back(&planarShorts[channel * kFrames]);

        ZavorEngineImpl engine(kRate, 512, 0.5f);
        engine.SetPitchShift(1);
        const auto restarted = [&]() -> ZavorEngine& {
            engine.Setup(kRate, nullptr, channels, kFrames);
            return engine;
        };
        restarted().ProcessPlanar(2000, sound.Pointers(), sound.Pointers(), kFrames, kOffset);
        restarted().ProcessInterleaved(2000, floats.data(), floats.data(), kFrames, kOffset);
        restarted().ProcessInterleaved16(2000, shorts.data(), shorts.data(), kFrames, kOffset);
        restarted().ProcessPlanar16(2000, planes.data(), planes.data(), kFrames, kOffset);

        ASSERT_GT(Peak(sound), 1);
        for (unsigned i = 0; i < channels * kFrames; ++i) {
            const float want = sound[i % channels][i / channels];
            const float wantShort = std::clamp(want * 32768, -32768.0f, 32767.0f);
            ASSERT_EQ(floats[i], want);
            ASSERT_NEAR(shorts[i], wantShort, 1);
            ASSERT_NEAR(planes[i % channels][i / channels], wantShort, 0.5);
        }
    }
}

}  // namespace
}  // namespace dsp::stretch::zavor
