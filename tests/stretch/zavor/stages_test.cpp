#include <zerizizerid/stretch/zavor/detail/analysis.h>
#include <zerizizerid/stretch/zavor/detail/formant.h>
#include <zerizizerid/stretch/zavor/detail/grain_mixer.h>
#include <zerizizerid/stretch/zavor/detail/grain_scheduler.h>

#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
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

// A tone of 150 Hz whose fundamental is a tenth of its second partial keeps its period of 294 frames, where
// the period of the second partial alone is stronger; and a jump in the period is followed within 50 ms. So
// is a loud note followed by one 30 dB softer, a minor third or a whole tone higher or a whole tone lower,
// though the loud one still outweighs it in the average of the recent frames.
TEST(ZavorAnalysis, KeepsTheTruePeriodAndFollowsAJump) {
    const Samples weak = HarmonicTone(30000, 150, kRate, {0.1, 1, 0.2, 0.6});
    const Analysis steady = Analysed(weak, std::ssize(weak), {.tonal = true});
    for (const AnalysisFrame& frame : steady.AllFrames().subspan(12)) ASSERT_EQ(frame.period, 294);

    const double softer = 0.5 * std::pow(10, -30.0 / 20);
    const struct {
        int from, to;
        double level;
    } jumps[] = {{160, 100, 0.5}, {100, 84, softer}, {100, 89, softer}, {100, 112, softer}};
    for (const auto& j : jumps) {
        SCOPED_TRACE(testing::Message() << j.from << " to " << j.to << " frames at " << j.level);
        const Samples jump = Concatenated(
            {Sine(15000, kRate / j.from, kRate, 0.5), Sine(15000, kRate / j.to, kRate, j.level)});
        const Analysis analysis = Analysed(jump, 512, {.tonal = true});
        const auto settled = static_cast<std::size_t>((15000 + 0.05 * kRate) / analysis.Hop()) + 1;
        for (const AnalysisFrame& frame : analysis.AllFrames().subspan(settled, 20))
            ASSERT_EQ(frame.period, j.to);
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

// Bad samples at the first and last frame of appends, on both sides of the ring's seam, and in an append
// longer than the ring; every other sample keeps its value.
TEST(ZavorInputRing, KeepsEachBadSampleAsSilence) {
    constexpr Frames kFrames = 600, kCapacity = 128;
    const Sound sound{kRate, 1, 1000, {}};
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f};
    Samples spoilt = Ramp(kFrames, 1), clean = spoilt;
    const Frames badFrames[] = {0, 6, 7, 99, 100, 127, 128, 199, 200, 255, 256, 383, 384, 399, 400, 599};
    for (std::size_t i = 0; i < std::size(badFrames); ++i) {
        spoilt[badFrames[i]] = bad[i % std::size(bad)];
        clean[badFrames[i]] = 0;
    }
    for (const Frames block : {7, 100, 200}) {
        InputRing input(sound, kCapacity);
        for (Frames at = 0; at < kFrames; at += block) {
            const Frames count = std::min(block, kFrames - at);
            const float* next = &spoilt[at];
            input.Append(&next, count);
            const Frames held = std::min(count, kCapacity);
            Samples read(held);
            input.ReadInput(0, at + count - held, read);
            ASSERT_EQ(read, Slice(clean, at + count - held, held)) << block << ' ' << at;
        }
    }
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

/// Where one grain fades into the next; a repeat's window is the Hann window to the power 0.5 + (class + 0.5)
/// / 8, and a period's the plain Hann window.
struct Mark {
    Frames synth;
    double gain, power;
};

double WindowPower(int windowClass) {
    return 0.5 + (windowClass + 0.5) / 8;
}

/// What the grains scheduled over `analysis` make of an input of ones.
Samples ScheduledOnes(const Sound& sound, const Analysis& analysis, const GrainWindows& windows,
                      float product, Frames frames) {
    const Samples ones = Constant(sound.length, 1);
    const float* channel = ones.data();
    InputRing input(sound, sound.length);
    input.Append(&channel, sound.length);
    GrainMixer mixer(sound, 256, sound.length);
    GrainScheduler scheduler(sound, analysis, windows, mixer);
    scheduler.SetProduct(product, 0);
    scheduler.Synthesize(frames);
    mixer.Render(input, frames);
    Samples out(frames);
    mixer.Ring().Read(0, 0, std::ssize(out), out.data());
    return out;
}

/// On an input of ones the grain of each mark is flat at its gain from a period after the mark, and in the
/// half window before that it shares the mark's window with the grain before, which was flat until then.
void ExpectCrossfades(const Samples& out, std::span<const Mark> marks, Frames period, Frames half) {
    const auto window = [&](Frames i, double power) {
        return std::pow(0.5 - 0.5 * std::cos(std::numbers::pi * (i + 0.5) / half), power);
    };
    for (std::size_t m = 1; m < marks.size(); ++m) {
        const Mark& mark = marks[m];
        const Frames fadeEnd = mark.synth + period;
        EXPECT_NEAR(out[fadeEnd], mark.gain, 1e-5) << "at " << mark.synth;
        for (Frames i = 0; i < half; ++i)
            ASSERT_NEAR(out[fadeEnd - half + i],
                        marks[m - 1].gain * window(half + i, mark.power) + mark.gain * window(i, mark.power),
                        1e-5)
                << "at " << mark.synth << ' ' << i;
    }
}

/// The gains of the repeats of a period: G + (1 - G) rms[k + 1] / rms[k], with G = 0.6, 0.4, 0.3, 0.2 and
/// 0.1 for the first to the fifth, held within 0.25 to 1.25.
double RepeatGain(const Analysis& analysis, std::size_t frame, Frames repeat) {
    constexpr double kOwnShare[] = {0.6, 0.4, 0.3, 0.2, 0.1};
    const double share = kOwnShare[std::min<std::size_t>(repeat, 4)];
    const double next = analysis.AllFrames()[frame + 1].rms / analysis.AllFrames()[frame].rms;
    return std::clamp(share + (1 - share) * next, 0.25, 1.25);
}

std::size_t FrameAt(const Analysis& analysis, Frames source) {
    return static_cast<std::size_t>((analysis.Lead() + source) / static_cast<float>(analysis.Hop()) + 0.5f);
}

TEST(ZavorGrainScheduler, RepeatsAPeriodWithTheGainsAndTheWindowOfItsClass) {
    // At n times the length each period is followed by n - 1 repeats, each with the window of the period's
    // class. A tone that fades lets each share of the gain show; one that fades to a ninth in a hop takes the
    // last repeat's gain to its lower bound, and one that swells reaches the upper bound, its wave a
    // sawtooth, whose period the swell does not blur.
    constexpr Frames kPeriod = 110, kFrames = 20000, kSwellEnd = 3000, kSteps = 8;
    const struct {
        float product;
        double fadePerFrame;
        bool sawtooth;
    } cases[] = {{3, 1e-4, false}, {6, 1e-3, false}, {6, -2e-3, true}, {6, 1.2e-2, false}};
    for (const auto& [product, fadePerFrame, sawtooth] : cases) {
        SCOPED_TRACE(testing::Message() << product << " times, fading by " << fadePerFrame);
        Samples tone = Sine(kFrames, kRate / kPeriod, kRate, 0.5);
        if (sawtooth)
            for (std::size_t i = 0; i < tone.size(); ++i)
                tone[i] = static_cast<float>(i % kPeriod) / 220 - 0.25f;
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] *= static_cast<float>(
                std::exp(-fadePerFrame * (fadePerFrame > 0 ? i : std::min<std::size_t>(i, kSwellEnd))));
        const Sound sound{kRate, 1, kFrames, {.tonal = true}};
        const Analysis analysis = Analysed(tone, kFrames, sound.properties);
        const GrainWindows windows(kRate);
        const auto marksPerStep = static_cast<Frames>(product);
        const Samples out = ScheduledOnes(sound, analysis, windows, product, marksPerStep * kSteps * kPeriod);

        std::vector<Mark> marks;
        for (Frames step = 0; step < kSteps; ++step) {
            const std::size_t frame = FrameAt(analysis, step * kPeriod);
            const AnalysisFrame& here = analysis.AllFrames()[frame];
            ASSERT_EQ(here.period, kPeriod);
            marks.push_back({std::ssize(marks) * kPeriod, 1, 1});
            for (Frames repeat = 0; repeat + 1 < marksPerStep; ++repeat)
                marks.push_back({std::ssize(marks) * kPeriod, RepeatGain(analysis, frame, repeat),
                                 WindowPower(here.periodicityClass)});
        }
        marks.pop_back();
        ExpectCrossfades(out, marks, kPeriod, std::ssize(windows.Find(kPlainWindow, 2 * kPeriod)) / 2);
    }
}

TEST(ZavorGrainScheduler, AfterASpliceRepeatsWithTheWindowOfASteadyTone) {
    // A sawtooth with a period of 300 frames, analysed in windows of 1103, starts at once, which puts an
    // onset at 896 that the second period finds ahead. At twice the length 596 frames are owed by then, but
    // the splice can replay only the one period played so far: its grain spans 300 + 2 * 300 + 551 frames
    // from 600 on, and the next period starts at 900 in the sound and at 1500 in the synthesis, owing 600
    // frames. Its two repeats, at 1800 and 2100, take the window of the steadiest class whatever the class of
    // the sound there; from 2400 on each period has one repeat, with the window of its own class. A hum at a
    // quarter of the sawtooth's frequency is a quarter turn out at each period, so it takes the periodicity
    // from 1 down to the sawtooth's share of the power, and the class with it.
    constexpr Frames kPeriod = 300, kFrames = 20000;
    const struct {
        double hum;
        int windowClass;
    } cases[] = {{0, kClassCount - 1}, {0.12, 2}, {0.2, 1}};
    for (const auto& [hum, windowClass] : cases) {
        SCOPED_TRACE(testing::Message() << "a hum of " << hum);
        Samples sawtooth = Sine(kFrames, kRate / kPeriod / 4, kRate, hum);
        for (std::size_t i = 0; i < sawtooth.size(); ++i)
            sawtooth[i] += static_cast<float>(i % kPeriod) / 1000 - 0.15f;
        const Sound sound{kRate, 1, kFrames, {.analysisMs = 50 / 3.0f}};
        const Analysis analysis = Analysed(sawtooth, kFrames, sound.properties);
        ASSERT_EQ(analysis.Window(), 1103);
        const TransientDetector& transients = analysis.Transients();
        ASSERT_EQ(transients.FindTransient(60, 540), TransientDetector::kNone);
        ASSERT_EQ(transients.FindTransient(360, 540), 896);
        const GrainWindows windows(kRate);
        const Samples out = ScheduledOnes(sound, analysis, windows, 2, 4200);

        const auto steadiest = WindowPower(kClassCount - 1);
        std::vector<Mark> marks{{1500, 1, 1}};
        for (Frames step = 0; step < 3; ++step) {
            const std::size_t frame = FrameAt(analysis, 900 + step * kPeriod);
            ASSERT_EQ(analysis.AllFrames()[frame].period, kPeriod);
            ASSERT_EQ(analysis.AllFrames()[frame].periodicityClass, windowClass);
            const double power = step == 0 ? steadiest : WindowPower(windowClass);
            if (step > 0) marks.push_back({marks.back().synth + kPeriod, 1, 1});
            for (Frames repeat = 0; repeat < (step == 0 ? 2 : 1); ++repeat)
                marks.push_back({marks.back().synth + kPeriod, RepeatGain(analysis, frame, repeat), power});
        }
        ExpectCrossfades(out, marks, kPeriod, std::ssize(windows.Find(kPlainWindow, 2 * kPeriod)) / 2);
    }
}

}  // namespace
}  // namespace dsp::stretch::zavor
