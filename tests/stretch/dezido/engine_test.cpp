// The engine as a host sees it: settings, the two processing calls, the length of a stream, and markers.

#include "engine_rig.h"

#include <support/allocations.h>
#include <support/measures.h>
#include <support/signals.h>

#include <cmath>
#include <limits>
#include <optional>

namespace dsp::stretch::dezido {
namespace {

using namespace test;

// Also the rate of each stream below whose setup names none, so frame counts and frequencies must
// agree with it.
constexpr double kRate = 44100;
constexpr unsigned kNoEnd = DezidoEngine::kNoEnd;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// One stream of each kind for the tests that hold for all three. The vocoder here is the cheap
// one, since most of these tests look at lengths and results of calls rather than at sound.
constexpr StreamSetup kEveryKind[] = {kTimeDomain, kLowLatency, kCheapVocoder};

// A setting that a kind lacks still accepts calls, but its getter goes on giving one fixed value.
// The table names that value for each kind, and an empty optional means that the setting is live
// there: formant smoothing is live in the time domain and fixed at 1 in the vocoder.
TEST(DezidoEngine, ClampsEachSettingRefusesWhatIsNotFiniteAndKeepsItOnlyInTheKindThatHasIt) {
    using E = DezidoEngine;
    const struct {
        float (E::*get)(ProcessingInfo*);
        void (E::*set)(ProcessingInfo*, float);
        float initial, low, high;
        std::optional<float> fixedInTimeDomain{}, fixedInVocoder{};
    } settings[] = {
        {&E::GetTransientSensitivity, &E::SetTransientSensitivity, 1, 0.3f, 2, 0},
        {&E::GetFormantShift, &E::SetFormantShift, 0, -36, 36},
        {&E::GetFormantAmount, &E::SetFormantAmount, 1, 0, 1.1f},
        {&E::GetFormantSmoothing, &E::SetFormantSmoothing, 1, 0.7f, 4, {}, 1},
        {&E::GetVocoderControlA, &E::SetVocoderControlA, 1, 0, 4, 0},
        {&E::GetTransientAmount, &E::SetTransientAmount, 1, 0, 4, 0},
        {&E::GetVocoderControlB, &E::SetVocoderControlB, 0.2f, 0, 2, 0},
    };
    for (const StreamSetup& setup : {kTimeDomain, kCheapVocoder}) {
        EngineRig rig{setup};
        // The member pointers in the table need an object to be applied to, which the rig's arrow
        // operator gives.
        E& engine = *rig.operator->();
        for (const auto& s : settings) {
            SCOPED_TRACE(testing::Message() << setup << ", setting " << &s - settings);
            const std::optional<float> fixed = setup.vocoder ? s.fixedInVocoder : s.fixedInTimeDomain;
            EXPECT_EQ((engine.*s.get)(rig.info), fixed.value_or(s.initial));
            // What is not finite leaves the last value, the lower bound.
            for (const float value : {100.f, -100.f, kNaN, kInfinity, -kInfinity}) {
                (engine.*s.set)(rig.info, value);
                EXPECT_EQ((engine.*s.get)(rig.info), fixed.value_or(value == 100 ? s.high : s.low)) << value;
            }
        }
        // A time-domain stream reports its formant shift relative to the pitch, so 3 reads as 3 -
        // (-36) = 39, beyond the range of the setter itself. An unclamped pitch would give 51. The
        // vocoder reports the 3 as given.
        rig->SetFormantShift(rig.info, 3);
        rig->SetPitchShift(rig.info, -48);
        rig->SetStretchFactor(rig.info, 0.01);
        // These come after valid requests that are still waiting, so they must neither replace nor
        // cancel them.
        for (const double refused : {double{kNaN}, double{kInfinity}, -double{kInfinity}}) {
            rig->SetPitchShift(rig.info, refused);
            rig->SetStretchFactor(rig.info, refused);
        }
        EXPECT_EQ(rig->GetFormantShift(rig.info), setup.vocoder ? 3 : 39);
        // A stretch waits for the next processing call, so the old 1 is still in force here. The
        // run below brings it in, clamped from 0.01 to 0.125.
        EXPECT_EQ(rig->GetStretchFactor(rig.info), 1);
        rig.Run(Signal(1, 100));
        EXPECT_EQ(rig->GetPitchShift(rig.info), -36);
        EXPECT_EQ(rig->GetStretchFactor(rig.info), 0.125);
    }
}

// A refused format shows as a null info. The two kinds have different limits: 8000 is the lowest
// rate in the time domain, while a vocoder needs more than 4000.
TEST(DezidoEngine, RefusesFormatsThatItCannotProcess) {
    const StreamSetup refused[] = {
        {.channels = 0},      {.vocoder = true, .channels = -1},     {.channels = 1025},
        {.sampleRate = 7999}, {.vocoder = true, .sampleRate = 4000}, {.vocoder = true, .mode = -1}};
    for (const StreamSetup& setup : refused) EXPECT_EQ(EngineRig{setup}.info, nullptr) << setup;
    for (const int rate : {0, -1, 768001, 1000000000})
        for (const bool vocoder : {false, true})
            EXPECT_EQ(EngineRig({.vocoder = vocoder, .sampleRate = rate}).info, nullptr) << rate;
    // Formats just inside the limits. A mode of -1 is harmless in the time domain, which has none
    // to choose. Nothing is stretched, so 3000 frames in must give 3000 out.
    for (const StreamSetup& setup : {StreamSetup{.mode = -1, .sampleRate = 8000},
                                     {.vocoder = true, .sampleRate = 4001},
                                     {.vocoder = true, .mode = 12, .channels = 65}}) {
        const auto input = Signal::Repeated(setup.channels, Noise(3000));
        EXPECT_EQ(EngineRig{setup}.Run(input).Frames(), 3000u) << setup;
    }
}

TEST(DezidoEngine, GivesItsVersionAndEstimates) {
    // The onset analyser has frames of 512 and hops of 128; the windows are 4408 and 6624 long.
    constexpr int kLookAhead = 512 + 1280 + 22050 + 8820;
    const EngineRig lowLatency{kLowLatency}, timeDomain{kTimeDomain}, vocoder{kVocoder};
    EXPECT_EQ(GetDezidoVersion(), 0x010101CBu);
    EXPECT_EQ(vocoder->GetSuggestedOutputSize(3), 5);
    EXPECT_EQ(timeDomain->GetOutputFrameEstimate(timeDomain.info, 1024, 8), 8192 + 10 * 4408);
    EXPECT_EQ(vocoder->GetOutputFrameEstimate(vocoder.info, 1000, 0.5f), 500 + 16560);
    // 19632 is 2000 + 4 * 4408, the same sum that the plain stream gives below at a stretch of 2
    // before its look-ahead is added.
    EXPECT_EQ(lowLatency->GetWorstCaseFrames(lowLatency.info, 1000, 0.5f), 19632);
    EXPECT_EQ(timeDomain->GetWorstCaseFrames(timeDomain.info, 1000, 2), 19632 + kLookAhead);
    EXPECT_EQ(vocoder->GetWorstCaseFrames(vocoder.info, 1000, 2), 2000 + 4 * 6624 + kLookAhead + 1023);
    // Even a stretch of zero must give a usable buffer size.
    EXPECT_GT(timeDomain->GetWorstCaseFrames(timeDomain.info, 1000, 0), 0);
}

// The first change is taken at frame 0. The second call starts at frame 31, one too early, so 2
// stays in force. The third starts at frame 32 and takes the newest request, 4; the 3 that was
// waiting is replaced without having sounded.
TEST(DezidoEngine, AppliesChangesAtMostEvery32Frames) {
    EngineRig rig{kLowLatency};
    Signal in(1, 31), out(1, 100);
    const auto stretchAfter = [&](double asked, unsigned frames) {
        unsigned produced = 0;
        rig->SetStretchFactor(rig.info, asked);
        rig->Process(rig.info, in.Pointers(), frames, 0, out.Pointers(), 100, 0, kNoEnd, &produced, 0,
                     nullptr);
        return rig->GetStretchFactor(rig.info);
    };
    EXPECT_EQ(stretchAfter(2, 31), 2);
    EXPECT_EQ(stretchAfter(3, 1), 2);
    EXPECT_EQ(stretchAfter(4, 1), 4);
}

// A call that succeeds overwrites its whole region, even when it has no audio to give yet, while
// one that fails leaves the produced count alone. The odd starting values, 7, 5 and 99, tell what
// was written from what was not.
TEST(DezidoEngine, ProcessClearsItsRegionAndFailsWithoutRoom) {
    for (const StreamSetup& setup : kEveryKind) {
        SCOPED_TRACE(setup);
        EngineRig rig{setup};
        Signal in{Constant(50000, 0.5)}, out{Constant(12, 7)};
        std::vector<TransientMarker> markers(3, {5, 5, 5});
        unsigned produced = 99;
        // The room of 10 starts at offset 1 of 12 frames, so the first and last must keep their 7.
        // A hundred frames of input are too few for any output.
        EXPECT_TRUE(rig->Process(rig.info, in.Pointers(), 100, 0, out.Pointers(), 10, 1, kNoEnd, &produced, 3,
                                 markers.data()));
        EXPECT_EQ(produced, 0u);
        EXPECT_EQ(out[0], Concatenated({Constant(1, 7), Silence(10), Constant(1, 7)}));
        // The list is closed by an end mark of strength -1, and the records behind it are zeroed
        // rather than left as they were.
        EXPECT_TRUE(markers[0].IsEndMark() && markers[0].strength == -1 && markers[0].reserved == 0);
        EXPECT_TRUE(markers[2].position == 0 && markers[2].strength == 0 && markers[2].reserved == 0);

        produced = 99;
        // Unstretched, 50000 frames of input make far more output than the 10 frames of room.
        EXPECT_FALSE(rig->Process(rig.info, in.Pointers(), 50000, 0, out.Pointers(), 10, 1, kNoEnd, &produced,
                                  0, nullptr));
        EXPECT_EQ(produced, 99u);
    }
}

// Counts the calls that failed; a call that succeeded without output holds an empty signal and
// does not count.
int Failures(const std::vector<std::optional<Signal>>& outputs) {
    return static_cast<int>(std::ranges::count_if(outputs, [](const auto& output) { return !output; }));
}

TEST(DezidoEngine, ACallShortOfRoomLosesItsOutputAndNothingElse) {
    // Were that output to wait, no later call could hold it and its own output together. Each call is of
    // three pieces, and those after the first that fails still take their input. The pitch changes cut the
    // output of a piece into several reads, and those after the one that does not fit are lost with it.
    constexpr unsigned kBlock = 2500;
    // Calls 20 to 29 get room for 16 frames, where a block of 2500 at a stretch of 8 makes some
    // 20000.
    constexpr std::size_t kShortFrom = 20, kShortTo = 30;
    const Signal input{Sine(40 * kBlock, 220, kRate, 0.3)};
    for (const StreamSetup& setup : kEveryKind) {
        SCOPED_TRACE(setup);
        EngineRig roomy{setup}, cramped{setup};
        for (EngineRig* rig : {&roomy, &cramped}) {
            (*rig)->SetStretchFactor(rig->info, 8);
            // A pitch change every 300 frames, alternating between 3 and -2, puts several inside
            // each block.
            for (std::size_t position = 0; position < input.Frames(); position += 300)
                (*rig)->AddPitchEvent(rig->info, position, position % 600 == 0 ? 3 : -2);
        }
        const auto full = roomy.RunCalls(input, kBlock);
        const auto cut = cramped.RunCalls(input, kBlock, [](std::size_t call) {
            return call >= kShortFrom && call < kShortTo ? 16u : ~0u;
        });

        ASSERT_EQ(Failures(full), 0);
        EXPECT_EQ(Failures(cut), static_cast<int>(kShortTo - kShortFrom));
        ASSERT_EQ(cut.size(), full.size());
        // The calls after the short ones must match to the last bit, which they could not if a
        // failed call had skipped input, kept its output back or missed a pitch event.
        for (std::size_t call = 0; call < full.size(); ++call) {
            if (call >= kShortFrom && call < kShortTo) continue;
            EXPECT_TRUE(cut[call] == full[call]) << "call " << call;
        }
    }
}

TEST(DezidoEngine, AStreamThatOwesMoreThanTheEstimatedRoomLosesOneCall) {
    // Slowed down 64 times and shifted six octaves up at once, a stream owes what it had not yet read, 4096
    // times over, and the next transient makes that up in one splice: far more than the room that the
    // estimate asks for.
    constexpr int kRate48k = 48000;
    // Four seconds, with clicks from the first second on, ten a second. The change comes after two
    // seconds, so a transient follows it within a tenth of a second.
    const std::size_t frames = 4 * kRate48k;
    const Signal input{Mixed(Sine(frames, 220, kRate48k, 0.3), Clicks(frames, kRate48k, kRate48k / 10))};
    EngineRig rig{{.sampleRate = kRate48k}};
    // From here to the change below, the stretch grows by 8 / 0.125 = 64 and the pitch by 72
    // semitones, a factor of 2^6 = 64, which together make the 4096.
    rig->SetStretchFactor(rig.info, 0.125);
    rig->SetPitchShift(rig.info, -36);
    rig.At(2 * kRate48k, [&] {
        rig->SetStretchFactor(rig.info, 8);
        rig->SetPitchShift(rig.info, 36);
    });
    // Exactly one: the calls after the one that lacks room must succeed again.
    EXPECT_EQ(Failures(rig.RunCalls(input, 256)), 1);
}

TEST(DezidoEngine, AChangeThatFallsBeyondTheEndLeavesTheStretchAsItWas) {
    // At a sixty-fourth of the time or less, the opening passage, played unstretched, stands for more input
    // than the stream has. A change asked for halfway thus falls beyond the end, which is not yet known; so
    // do the ones after it, which here alternate between the stretch given and half of it.
    constexpr int kRate48k = 48000;
    constexpr std::size_t kFrames = 2 * kRate48k;
    const Signal input{
        Mixed(Sine(kFrames, 220, kRate48k, 0.3), Clicks(kFrames, kRate48k / 2, kRate48k / 10))};
    // The last column is the number of changes. They come 1024 frames apart from frame 48000 on,
    // so even the last of 40, at 87936, is asked for before the input ends at 96000.
    const struct {
        int mode;
        double semitones, stretchAfter, semitonesAfter;
        int changes;
    } cases[] = {{2, -30, 8, -36, 1},  {2, -36, 8, 36, 1},    {10, -36, 1, 0, 1},
                 {12, -36, 8, -36, 1}, {12, -36, 8, -36, 17}, {12, -36, 8, -36, 40}};
    for (const auto& c : cases) {
        EngineRig rig{{.vocoder = true, .mode = c.mode, .sampleRate = kRate48k}};
        rig->SetStretchFactor(rig.info, 0.125);
        rig->SetPitchShift(rig.info, c.semitones);
        for (int k = 0; k < c.changes; ++k)
            rig.At(kFrames / 2 + 1024 * static_cast<std::size_t>(k), [&, k] {
                // Even changes ask for the given stretch and odd ones for half of it, so each
                // differs from the one before. The pitch changes once, with the first.
                rig->SetStretchFactor(rig.info, k % 2 ? c.stretchAfter / 2 : c.stretchAfter);
                if (k == 0) rig->SetPitchShift(rig.info, c.semitonesAfter);
            });
        const auto outputs = rig.RunCalls(input, 256);
        // The frames of all calls must add up to 96000 / 8 = 12000, the length at the opening
        // stretch of 0.125, however many changes were asked for.
        std::size_t frames = 0;
        for (const auto& output : outputs) frames += output ? output->Frames() : 0;
        EXPECT_EQ(Failures(outputs), 0) << c.mode << ", " << c.semitonesAfter << ", " << c.changes;
        EXPECT_EQ(frames, kFrames / 8) << c.mode << ", " << c.semitonesAfter << ", " << c.changes;
    }
}

// The length is the stretched input rounded to the nearest frame: 12345 * 1.37 = 16912.65 gives
// 16913, and no input gives none. Neither the pitch nor the way of calling may alter it.
TEST(DezidoEngine, EndsAtExactlyTheStretchedLength) {
    const struct {
        std::size_t frames;
        double stretch, semitones;
    } cases[] = {{0, 2, 0}, {1, 8, 0}, {2048, 1, 0}, {10001, 0.125, 5}, {12345, 1.37, -7}, {5000, 8, 0.1}};
    for (const StreamSetup& setup : kEveryKind)
        for (const auto& c : cases)
            for (const bool buffered : {false, true}) {
                EngineRig rig{setup};
                rig->SetStretchFactor(rig.info, c.stretch);
                rig->SetPitchShift(rig.info, c.semitones);
                const Signal input{Noise(c.frames, 0.5)};
                const Signal output = buffered ? rig.RunBuffered(input, 512) : rig.Run(input, 2500);
                EXPECT_EQ(output.Frames(), std::round(c.stretch * c.frames)) << setup << ", " << c.frames;
            }
}

// Events may be given in any order; of two at one position the later given wins, so 0.5 replaces 8
// at 30000. Those at or beyond the end, at 60000, add nothing.
TEST(DezidoEngine, StretchEventsAddUpToTheLength) {
    for (const StreamSetup& setup : kEveryKind) {
        EngineRig rig{setup};
        const std::pair<std::uint64_t, double> events[] = {{0, 1.5},   {30000, 8}, {30000, 0.5},  {10000, 2},
                                                           {59990, 4}, {60000, 8}, {60500, 0.125}};
        for (const auto& [position, factor] : events) rig->AddStretchEvent(rig.info, position, factor);
        rig->AddPitchEvent(rig.info, 20000, 4);

        // The stream has already taken input beyond this event.
        rig.At(50000, [&] { rig->AddStretchEvent(rig.info, 45000, 1); });
        rig.At(62000, [&] { rig->AddStretchEvent(rig.info, 61000, 8); });
        // The terms are 10000 frames at 1.5, 20000 at 2, 15000 at 0.5, 14990 at 1 and the last 10
        // at 4. The late event counts from its own place, 45000, and not from 50000, where it was
        // given. The pitch event leaves the sum alone.
        EXPECT_EQ(rig.Run({Sine(60000, 220, kRate)}).Frames(), 15000u + 40000 + 7500 + 14990 + 40) << setup;
    }
}

// The factor of 3 is dropped before it takes effect, so the stream opens unstretched: 1000 + 2 *
// 2000 = 5000 frames. Had it held until the event, there would be 7000.
TEST(DezidoEngine, AVocoderEventCancelsAWaitingStretch) {
    EngineRig rig{kCheapVocoder};
    rig->SetStretchFactor(rig.info, 3);
    rig->AddStretchEvent(rig.info, 1000, 2);
    EXPECT_EQ(rig.Run({Noise(3000)}).Frames(), 5000u);
    EXPECT_EQ(rig->GetStretchFactor(rig.info), 2);
}

// Blocks of 333 frames do not line up with the engine's own pieces, and the audio must still be
// identical to the last bit.
TEST(DezidoEngine, BufferedCallsGiveTheSameAudio) {
    const Signal input = Programme(2, 20 * 1024, kRate);
    for (StreamSetup setup : {kTimeDomain, kLowLatency, kVocoder}) {
        setup.channels = 2;
        EngineRig plain{setup}, buffered{setup};
        for (EngineRig* rig : {&plain, &buffered}) {
            (*rig)->SetStretchFactor(rig->info, 1.3);
            (*rig)->AddPitchEvent(rig->info, 9000, 2);
        }
        EXPECT_EQ(MaxDifference(plain.Run(input), buffered.RunBuffered(input, 333)), 0) << setup;
    }
}

// A false result asks for more input. One that is true has filled the 100 frames of room, either
// from new input or from output left over from earlier calls.
TEST(DezidoEngine, ABufferedCallAsksForInputAndServesFromItsStash) {
    EngineRig rig{kLowLatency};
    rig->SetStretchFactor(rig.info, 4);
    Signal in{Sine(20000, 440, kRate)}, out(1, 100);
    unsigned consumed = 0, produced = 0;
    const auto request = [&](unsigned frames) {
        return rig->ProcessBuffered(rig.info, in.Pointers(), frames, &consumed, 0, out.Pointers(), 100,
                                    &produced, 0, kNoEnd, 0, nullptr);
    };
    // All the input is taken, yet it is still too little for any output.
    EXPECT_FALSE(request(3900));
    EXPECT_TRUE(consumed == 3900 && produced == 0);
    // Of the 20000 frames offered, one piece of 1024 is enough. What it makes beyond 100 frames
    // stays in the stash, from which the next call is served without taking input.
    EXPECT_TRUE(request(20000));
    EXPECT_TRUE(consumed == 1024 && produced == 100);
    EXPECT_TRUE(request(20000));
    EXPECT_TRUE(consumed == 0 && produced == 100);
    while (request(0)) EXPECT_EQ(produced, 100u);
    // An emptied stash is not the end of the stream, since no call has announced one.
    EXPECT_FALSE(rig->IsFinished(rig.info));
}

TEST(DezidoEngine, ABufferedStreamDefersWhatItsStashCannotHold) {
    // Switching the corrector off releases all that it held, at eight times its length.
    const Signal input{Sine(20 * 1024, 1000, 48000)};
    EngineRig plain{{.lowLatency = true, .sampleRate = 48000}},
        buffered{{.lowLatency = true, .sampleRate = 48000}};
    for (EngineRig* rig : {&plain, &buffered}) {
        (*rig)->SetStretchFactor(rig->info, 8);
        (*rig)->SetPitchShift(rig->info, -36);
        (*rig)->SetFormantPreserve(rig->info, true);
        (*rig)->SetFormantAmount(rig->info, 0);
        // The release comes on top of the stretched output of the current piece, which alone is 8
        // * 1024 frames.
        rig->At(16 * 1024, [rig] { (*rig)->SetFormantPreserve(rig->info, false); });
    }
    EXPECT_LT(MaxDifference(plain.Run(input), buffered.RunBuffered(input)), 1e-4);
}

// The event lies 68000 frames behind the input already given, so the stream suddenly owes seven
// more frames for each of those, 476000 in all. It must hand them over piecemeal without dropping
// any.
TEST(DezidoEngine, ALateEventThatMakesMoreThanTheRingHoldsLosesNoAudio) {
    constexpr int kFrames = 90000, kEvent = 2000;
    // The level rises steadily along the input, so the level of the output tells which part of the
    // input it came from; a loss or a jump would show as a wrong level.
    Samples swell = Sine(kFrames, 1000, kRate);
    for (int i = 0; i < kFrames; ++i) swell[i] *= static_cast<float>(i) / kFrames;

    EngineRig rig{kCheapVocoder};
    rig->SetPitchShift(rig.info, 24);
    rig.At(70000, [&] { rig->AddStretchEvent(rig.info, kEvent, 8); });
    const Samples output = rig.RunBuffered(Signal{swell})[0];

    // Stops the test on a wrong length, since the slices below would otherwise reach beyond the
    // output.
    ASSERT_EQ(output.size(), kEvent + 8u * (kFrames - kEvent));
    // Beyond the event, eight frames of output stand for one of input: output frame 60000 belongs
    // to input frame 2000 + 58000 / 8 = 9250, and 4000 frames there to 500 of the input.
    for (std::size_t at = 60000; at < 600000; at += 20000)
        EXPECT_NEAR(GainDb(Slice(swell, kEvent + (at - kEvent) / 8, 500), Slice(output, at, 4000)), 0, 2.5)
            << at;
}

// Each bad sample must act just as a zero in its place, without spoiling its neighbours or the
// state that later samples depend on.
TEST(DezidoEngine, TakesBadSamplesAsSilence) {
    Signal clean{Sine(20000, 220, kRate)};
    Signal spoilt = clean;
    clean[0][3000] = clean[0][9000] = clean[0][15000] = 0;
    spoilt[0][3000] = kNaN;
    spoilt[0][9000] = -std::numeric_limits<float>::infinity();
    // Finite, so a test for NaN and infinity alone would let it through.
    spoilt[0][15000] = 1e30f;
    for (const StreamSetup& setup : kEveryKind)
        EXPECT_EQ(MaxDifference(EngineRig{setup}.RunBuffered(clean), EngineRig{setup}.RunBuffered(spoilt)),
                  0);
}

// The stream takes 260 * 8192 + 7 = 2129927 frames and gives 16826423, just above 2^24 = 16777216.
// A count kept in a float would go wrong there.
TEST(DezidoEngine, ALongStreamKeepsItsLengthExactAndItsMemorySteady) {
    // Beyond 2^24 frames of output, where a float no longer holds odd numbers.
    constexpr unsigned kBlock = 8192;
    constexpr unsigned kBlocks = 260;
    constexpr double kStretch = 7.9;
    for (const StreamSetup& setup : {StreamSetup{.segmentMs = 100}, {.vocoder = true, .mode = 10}}) {
        EngineRig rig{setup};
        rig->SetStretchFactor(rig.info, kStretch);
        rig->SetPitchShift(rig.info, -36);
        // The sine makes exactly 100 cycles in a block, so feeding the same block again and again
        // gives an unbroken tone.
        Signal in{Sine(kBlock, 100, kBlock)}, out(1, 20 * kBlock);
        // Taken before the counter starts, as are the settings and buffers, so that it sees the
        // processing calls alone.
        ChannelPointers from = in.Pointers(), to = out.Pointers();
        std::size_t total = 0;
        const AllocationCounter allocations;
        // Block 260 announces the end after 7 of its frames. The calls that follow draw out the
        // rest until the stream is finished, and each adds what it produced to the total.
        for (unsigned block = 0, produced = 0; !rig->IsFinished(rig.info); ++block, total += produced)
            ASSERT_TRUE(rig->Process(rig.info, from, kBlock, 0, to, 20 * kBlock, 0,
                                     block == kBlocks ? 7 : kNoEnd, &produced, 0, nullptr));
        EXPECT_EQ(allocations.Count(), 0) << setup;
        EXPECT_EQ(total, std::round(kStretch * (kBlocks * kBlock + 7))) << setup;
    }
}

class DezidoExtremes : public testing::TestWithParam<StreamSetup> {};

// Stretch and pitch jump together between their extremes, 8 with 36 semitones and 0.125 with -36,
// and return to normal at half the input, exactly where the NaN lies.
TEST_P(DezidoExtremes, FinishWithFiniteOutput) {
    const StreamSetup& setup = GetParam();
    const std::size_t frames = setup.sampleRate / 5;
    // The sine is given in cycles per sample, so its period is 100 samples at each rate.
    Signal input = Signal::Repeated(
        setup.channels, Mixed(Sine(frames, 0.01, 1, 0.1), Clicks(frames, frames / 3, frames / 4)));
    input[0][frames / 2] = kNaN;
    for (const auto& [first, second] : {std::pair{8., 0.125}, {0.125, 8.}, {1., 1.}}) {
        EngineRig rig{setup};
        rig->SetFormantPreserve(rig.info, true);
        for (const auto& [position, factor] :
             {std::pair{std::size_t{0}, first}, {frames * 9 / 20, second}, {frames / 2, 1.}}) {
            rig->AddStretchEvent(rig.info, position, factor);
            rig->AddPitchEvent(rig.info, position, 12 * std::log2(factor));
        }
        const Signal output = rig.RunBuffered(input);
        EXPECT_TRUE(AllFinite(output)) << first;
        // The factors hold for 45, 5 and 50 percent of the input. With 8 and 0.125 the output is
        // 4.10625 times as long; event positions in whole frames explain the tolerance of 1.
        EXPECT_NEAR(output.Frames(), frames * (0.45 * first + 0.05 * second + 0.5), 1) << first;
    }
}

// Pairs the shortest and longest segments with low and high rates, and several vocoder modes with
// rates down to 4800. The tests are named by index because GoogleTest takes only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(
    DezidoEngine, DezidoExtremes,
    testing::Values(StreamSetup{.lowLatency = true, .segmentMs = 10, .sampleRate = 8000},
                    StreamSetup{.segmentMs = 100, .sampleRate = 8000, .channels = 3},
                    StreamSetup{.segmentMs = 10}, StreamSetup{.segmentMs = 100, .sampleRate = 96000},
                    StreamSetup{.vocoder = true, .mode = 0, .sampleRate = 96000},
                    StreamSetup{.vocoder = true, .mode = 2, .sampleRate = 8000, .channels = 3},
                    StreamSetup{.vocoder = true, .mode = 9, .sampleRate = 4800},
                    StreamSetup{.vocoder = true, .mode = 10},
                    StreamSetup{.vocoder = true, .mode = 12, .sampleRate = 8000, .channels = 2}),
    [](const auto& param) { return std::to_string(param.index); });

constexpr std::size_t kFirstClick = 9000;
constexpr std::size_t kClickSpacing = 22050;

// The blocks are shorter than the click spacing or hold several clicks, yet the room suffices each
// time: 100000 frames hold at most 5 clicks for 8 records. The markers may be off by 256 frames,
// two of the analyser's hops of 128.
TEST(DezidoMarkers, LieOnTheClicksWhateverTheBlocks) {
    const Signal input{Clicks(10 * kClickSpacing, kFirstClick, kClickSpacing)};
    for (const auto& [blockFrames, room] : {std::pair{1000u, 4u}, {1024u, 1u}, {100000u, 8u}}) {
        SCOPED_TRACE(blockFrames);
        const auto markers = EngineRig{kCheapVocoder}.FindMarkers(input, blockFrames, room);
        ASSERT_EQ(markers.size(), 10u);
        for (std::size_t i = 0; i < markers.size(); ++i) {
            EXPECT_NEAR(markers[i].position, kFirstClick + i * kClickSpacing, 256);
            EXPECT_TRUE(markers[i].strength > 0 && markers[i].strength <= 1);
        }
    }
}

TEST(DezidoMarkers, StayInPlaceAfterTheListHasBeenFull) {
    // Each call fills its one record and goes on for longer than onsets are remembered.
    const Signal input{Clicks(20 * kClickSpacing, kFirstClick, kClickSpacing)};
    const auto markers = EngineRig{kCheapVocoder}.FindMarkers(input, 200000, 1);
    // The 441000 frames take three calls, each with room for one marker; the other clicks go
    // unreported.
    ASSERT_EQ(markers.size(), 3u);
    for (const TransientMarker& marker : markers)
        EXPECT_NEAR(marker.position % kClickSpacing, kFirstClick, 256);
}

// Loaded markers may be out of order and come back sorted. Those at 2^40 and 2^63 are passed over,
// and the list ends at the end mark, so 25600 is not read. That leaves two. A time-domain stream
// takes none.
TEST(DezidoMarkers, LoadedOnesReplaceTheAnalysis) {
    const TransientMarker given[] = {
        {12800, 0.5f, 0}, {std::uint64_t{1} << 40, 1, 0},         {std::uint64_t{1} << 63, 1, 0},
        {6400, 0.25f, 0}, {TransientMarker::kEndPosition, -1, 0}, {25600, 1, 0}};
    const EngineRig timeDomain{kTimeDomain};
    EXPECT_EQ(timeDomain->SetTransientMarkers(timeDomain.info, 6, given), 0u);

    EngineRig rig{kCheapVocoder};
    EXPECT_EQ(rig->SetTransientMarkers(rig.info, 6, given), 2u);
    const auto markers = rig.FindMarkers({Clicks(80000, kFirstClick, kClickSpacing)}, 1024, 8);
    // The input has clicks at 9000, 31050, 53100 and 75150, none of which may be reported.
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_TRUE(markers[0].position == 6400 && markers[1].position == 12800);
    EXPECT_FLOAT_EQ(markers[0].strength, 0.25f);
}

// A sensitivity that reads 0 shows that a mode has given up its markers. Mode 10 does so below a
// stretch of 0.7 and mode 11 below 0.4, with the limit itself still keeping them; mode 12 keeps
// them even at 0.125, the lowest stretch.
TEST(DezidoMarkers, TheCheapestModesGiveThemUpUnderCompression) {
    const struct {
        int mode;
        double stretch;
        float sensitivity;
    } cases[] = {{10, 0.69, 0}, {10, 0.7, 1}, {11, 0.39, 0}, {11, 0.4, 1}, {12, 0.125, 1}};
    for (const auto& c : cases) {
        EngineRig rig{{.vocoder = true, .mode = c.mode, .sampleRate = 8000}};
        rig->SetStretchFactor(rig.info, c.stretch);
        // The stretch takes effect on processing, so the sensitivity can be read only after some
        // input, here silence.
        rig.Run(Signal(1, 4000));
        EXPECT_EQ(rig->GetTransientSensitivity(rig.info), c.sensitivity) << c.mode << ' ' << c.stretch;
    }
}

}  // namespace
}  // namespace dsp::stretch::dezido
