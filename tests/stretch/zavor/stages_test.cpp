#include <zerizizerid/stretch/zavor/detail/analysis.h>
#include <zerizizerid/stretch/zavor/detail/formant.h>
#include <zerizizerid/stretch/zavor/detail/grain_mixer.h>

#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace dsp::stretch::zavor
