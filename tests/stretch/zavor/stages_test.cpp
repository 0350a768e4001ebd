#include <zerizizerid/stretch/zavor/detail/analysis.h>
#include <zerizizerid/stretch/zavor/detail/formant.h>
#include <zerizizerid/stretch/zavor/detail/grain_mixer.h>
#include <zerizizerid/stretch/zavor/detail/grain_scheduler.h>

#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace dsp::stretch::zavor {
namespace {

using namespace test;

constexpr float kRate = 44100;

Analysis Analysed(const Samples& samples, Frames block, SampleProperties properties = {}) {
    const Sound sound{kRate, 1, std::ssize(samples), properties};
    InputRing input(sound, sound.length);
    Analysis analysis(sound, 4408);
    while (!input.HasWholeSound()) {
        const float* next = &samples[input.Appended()];
        const Frames count = std::min(block, sound.length - input.Appended());
        input.Append(&next, count);
        analysis.AnalyzePitch(input, count);
    }
    return analysis;
}

TEST(ZavorAnalysis, MeasuresAToneHoweverItArrives) {
    for (const Frames block : {7, 500, 20000}) {
        const Analysis analysis = Analysed(Sine(20000, kRate / 100, kRate, 0.5), block, {.tonal = true});
        EXPECT_EQ(analysis.Window(), 1103);
        EXPECT_EQ(analysis.FramesAnalysed(), (20000 - 1103) / 183);
        for (const AnalysisFrame& frame : analysis.AllFrames().subspan(8, 90)) {
            ASSERT_EQ(frame.period, 100);
            ASSERT_EQ(frame.periodicityClass, 3);
            ASSERT_NEAR(frame.rms, 0.3536, 0.005);
        }
    }
}

TEST(ZavorAnalysis, KeepsOnlyTheStrongerOfTwoCloseOnsetsAndMarksTheEnd) {
    const Samples sound =
        Mixed(Mixed(Impulse(30000, 5000, 0.3), Impulse(30000, 7048)), Impulse(30000, 20000, 1e-4));
    const Analysis analysis = Analysed(sound, 10000);
    const TransientDetector& transients = analysis.Transients();
    EXPECT_EQ(transients.FindTransient(0, 6000), TransientDetector::kNone);
    EXPECT_NEAR(transients.FindTransient(6000, 2000), 7048, 128);
    EXPECT_EQ(transients.FindTransient(8000, 21000), TransientDetector::kNone);
    EXPECT_EQ(transients.FindTransient(29000, 2000), 30000 / 128 * 128);
}

TEST(ZavorGrainMixer, ShapesAGrainAcrossCallsAndTheEndOfTheRing) {
    const Sound sound{kRate, 1, 100, {}};
    const Samples source = Ramp(100);
    const float* channel = source.data();
    InputRing input(sound, 128);
    input.Append(&channel, 100);

    const float rise[] = {0.25f, 0.5f};
    const float fall[] = {0.5f, 0.25f};
    GrainMixer mixer(sound, 2, 5);
    mixer.AddGrain({3, 10, 8, 1, rise, 5, fall, 2});
    Samples out(12);
    for (const Frames position : {0, 4, 8}) {
        mixer.Render(input, position + 4);
        mixer.Ring().Read(0, position, 4, &out[position]);
    }
    EXPECT_EQ(out, (Samples{0, 0, 0, 0, 5.5, 12, 26, 28, 15, 8, 0, 0}));
}

TEST(ZavorFormant, OnlyDelaysAtRatioOneEvenAfterSilence) {
    constexpr Frames kFrames = 21000;
    const Samples sound = Delayed(Vowel(kFrames, 180, kRate), 5500);
    TimelineRing in(1, kFrames), out(1, kFrames);
    in.Write(0, 0, kFrames, sound.data());
    Formant formant(1, kRate, 700);
    for (Frames position = 0; position < kFrames; position += 700) formant.Process(in, out, position, 700, 1);
    EXPECT_LT(MaxDifference({out.Channels()[0], kFrames}, Delayed(sound, 4096)), 1e-5);
}

TEST(ZavorGrainScheduler, RepeatsAPeriodWithTheGainsAndTheWindowOfItsClass) {
    // At three times the length each period is followed by two repeats. On an input of ones the grain of each
    // mark leaves its gain flat from the next mark on, and in the half window before that it shares the
    // mark's window with the grain before: the plain Hann window for a period, its power 0.5 + (class + 0.5)
    // / 8 for a repeat, at the gains G + (1 - G) rms[k + 1] / rms[k] with G = 0.6, then 0.4.
    constexpr Frames kPeriod = 110, kFrames = 20000;
    Samples fading = Sine(kFrames, kRate / kPeriod, kRate, 0.5);
    for (std::size_t i = 0; i < fading.size(); ++i) fading[i] *= static_cast<float>(std::exp(-1e-4 * i));
    const Sound sound{kRate, 1, kFrames, {.tonal = true}};
    const Analysis analysis = Analysed(fading, kFrames, sound.properties);
    const GrainWindows windows(kRate);

    const Samples ones = Constant(kFrames, 1);
    const float* channel = ones.data();
    InputRing input(sound, kFrames);
    input.Append(&channel, kFrames);
    GrainMixer mixer(sound, 256, kFrames);
    GrainScheduler scheduler(sound, analysis, windows, mixer);
    scheduler.SetProduct(3, 0);
    constexpr int kSteps = 8;
    scheduler.Synthesize(3 * kSteps * kPeriod);
    mixer.Render(input, 3 * kSteps * kPeriod);
    Samples out(3 * kSteps * kPeriod);
    mixer.Ring().Read(0, 0, std::ssize(out), out.data());

    struct Mark {
        double gain, power;
    };
    std::vector<Mark> marks;
    for (Frames step = 0; step < kSteps; ++step) {
        const auto frame = static_cast<std::size_t>(
            (analysis.Lead() + step * kPeriod) / static_cast<float>(analysis.Hop()) + 0.5f);
        const AnalysisFrame& here = analysis.AllFrames()[frame];
        ASSERT_EQ(here.period, kPeriod);
        const double power = 0.5 + (here.periodicityClass + 0.5) / 8,
                     next = analysis.AllFrames()[frame + 1].rms / here.rms;
        marks.insert(marks.end(), {{1, 1}, {0.6 + 0.4 * next, power}, {0.4 + 0.6 * next, power}});
    }
    const auto half = std::ssize(windows.Find(kPlainWindow, 2 * kPeriod)) / 2;
    const auto hann = [&](Frames i, double power) {
        return std::pow(0.5 - 0.5 * std::cos(std::numbers::pi * (i + 0.5) / half), power);
    };
    for (std::size_t m = 1; m + 1 < marks.size(); ++m) {
        const Frames fadeEnd = static_cast<Frames>(m + 1) * kPeriod;
        EXPECT_NEAR(out[fadeEnd], marks[m].gain, 1e-5) << m;
        for (Frames i = 0; i < half; ++i)
            ASSERT_NEAR(
                out[fadeEnd - half + i],
                marks[m - 1].gain * hann(half + i, marks[m].power) + marks[m].gain * hann(i, marks[m].power),
                1e-5)
                << m << ' ' << i;
    }
}

}  // namespace
}  // namespace dsp::stretch::zavor
