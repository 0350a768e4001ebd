// What the engine does to pitch, formants, level and timing.

#include "engine_rig.h"
#include "gliding_pulses.h"

#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <cmath>

namespace dsp::stretch::dezido {
namespace {

using namespace test;

constexpr double kRate = 44100;

/// Splices are whole samples apart, so a period that lies halfway between two would come out 10 cents off.
constexpr double kToneHz = 233;

Samples Tone(std::size_t frames) {
    return HarmonicTone(frames, kToneHz, kRate, {0.3, 0.2, 0.1, 0.1, 0.05});
}

constexpr double kFormantsHz[] = {1200, 3300};

/// Its formants are broad, since the vocoder's envelope does not resolve those of Vowel().
Samples Voice(std::size_t frames) {
    std::vector<double> amplitudes;
    for (double hz = 100; hz < 8000; hz += 100) {
        double db = -60;
        for (const double formant : kFormantsHz) db += 24 * std::exp(-std::pow((hz - formant) / 700, 2));
        amplitudes.push_back(FromDb(db));
    }
    return HarmonicTone(frames, 100, kRate, amplitudes);
}

void ExpectFormantsMovedBy(double semitones, SampleSpan voice) {
    const PowerSpectrum spectrum{voice, kRate};
    for (const double formant : kFormantsHz) {
        const double hz = formant * std::exp2(semitones / 12);
        double power = 0;
        double moment = 0;
        for (double band = 0.5 * hz; band < 1.6 * hz; band += 20) {
            const double bandPower = FromDb(2 * spectrum.BandDb(band - 10, band + 10));
            power += bandPower;
            moment += bandPower * band;
        }
        EXPECT_NEAR(moment / power / hz, 1, 0.1) << formant;
    }
}

/// How far the pitch around `position` lies above that of Tone().
double ShiftAt(const Signal& output, std::size_t position) {
    return Cents(MeasurePitch(Slice(output[0], position - 2000, 4000), kRate), kToneHz) / 100;
}

class DezidoSound : public testing::TestWithParam<StreamSetup> {};

INSTANTIATE_TEST_SUITE_P(DezidoEngine, DezidoSound, testing::Values(kTimeDomain, kLowLatency, kVocoder),
                         [](const auto& param) {
                             return param.param.vocoder      ? "Vocoder"
                                    : param.param.lowLatency ? "LowLatency"
                                                             : "TimeDomain";
                         });

TEST_P(DezidoSound, PitchAndDurationAreIndependent) {
    const Samples tone = Tone(30000);
    for (const auto& [stretch, semitones] : {std::pair{1., 7.}, {1.6, 0.}, {0.6, -12.}, {2., 3.5}}) {
        EngineRig rig{GetParam()};
        rig->SetStretchFactor(rig.info, stretch);
        rig->SetPitchShift(rig.info, semitones);
        const Signal output = rig.Run({tone});
        const std::size_t middle = output.Frames() / 2;
        EXPECT_NEAR(ShiftAt(output, middle), semitones, 0.086) << stretch;
        EXPECT_NEAR(ToDb(Rms(Slice(output[0], middle, 4000)) / Rms(tone)), 0, 1.5) << stretch;
    }
}

TEST_P(DezidoSound, ShiftsOfMoreThanThreeOctavesStopThere) {
    // The time-domain streams come out up to some 45 cents off at these shifts, the vocoder within a cent.
    for (const auto& [asked, fromHz] : {std::pair{40., 100.}, {-40., 1600.}}) {
        EngineRig rig{GetParam()};
        rig->SetPitchShift(rig.info, asked);
        const Signal output = rig.Run({Scaled(Sine(30000, fromHz, kRate), 0.5)});
        const double hz = fromHz * (asked > 0 ? 8 : 0.125);
        EXPECT_NEAR(Cents(MeasurePitch(Slice(output[0], 10000, 8000), kRate, 0.5 * hz, 2 * hz), hz), 0, 60)
            << asked;
    }
}

TEST_P(DezidoSound, PitchEventsSoundAtTheirPlace) {
    EngineRig rig{GetParam()};
    rig->AddPitchEvent(rig.info, 20000, 12);
    rig->AddPitchEvent(rig.info, 40000, -5);
    const Signal output = rig.Run({Tone(60000)}, 20000);
    for (const auto& [position, semitones] : {std::pair{16000, 0}, {24500, 12}, {36000, 12}, {44500, -5}})
        EXPECT_NEAR(ShiftAt(output, position), semitones, 0.086) << position;
}

TEST_P(DezidoSound, AnImmediatePitchOutlastsAnEventThatIsStillOnItsWay) {
    // The corrector's lag keeps the event waiting in the time domain too.
    EngineRig rig{GetParam()};
    const auto delay = static_cast<std::size_t>(GetParam().vocoder      ? 38500
                                                : GetParam().lowLatency ? 5500
                                                                        : 47500);
    rig->SetFormantPreserve(rig.info, true);
    rig->SetFormantAmount(rig.info, 0);
    rig->AddPitchEvent(rig.info, 10000, -3);
    rig.At(10000 + delay, [&] { rig->SetPitchShift(rig.info, 2); });
    EXPECT_NEAR(ShiftAt(rig.Run({Tone(30000)}, 500), 22000), 2, 0.086);
}

TEST_P(DezidoSound, PreservationKeepsTheFormantsHoweverItStarts) {
    enum class Start { kAtOnce, kByEvent, kLate, kNever };
    const Samples voice = Voice(70000);
    for (const Start start : {Start::kAtOnce, Start::kByEvent, Start::kLate, Start::kNever}) {
        SCOPED_TRACE(static_cast<int>(start));
        EngineRig rig{GetParam()};
        if (start == Start::kByEvent)
            rig->AddPitchEvent(rig.info, 10000, 7);
        else
            rig->SetPitchShift(rig.info, 7);
        if (start != Start::kNever)
            rig.At(start == Start::kLate ? 50000 : 0, [&] { rig->SetFormantPreserve(rig.info, true); });

        ExpectFormantsMovedBy(start == Start::kNever ? 7 : 0, Slice(rig.Run({voice})[0], 55000, 10000));
    }
}

TEST_P(DezidoSound, FormantsMoveWithoutThePitch) {
    EngineRig rig{GetParam()};
    rig->SetFormantPreserve(rig.info, true);
    rig->SetFormantShift(rig.info, -4);
    const Samples output = Slice(rig.Run({Voice(30000)})[0], 15000, 10000);
    EXPECT_NEAR(MeasurePitch(output, kRate), 100, 0.5);
    ExpectFormantsMovedBy(-4, output);
}

TEST_P(DezidoSound, FormantSettingsWaitForPreservation) {
    // They act only while it is on, so the settings given long before it sound as those given with it.
    const Signal input{Voice(40000)};
    const auto run = [&input](bool early, float amount) {
        EngineRig rig{GetParam()};
        rig->SetPitchShift(rig.info, 5);
        const auto settle = [&rig, amount] {
            rig->SetFormantShift(rig.info, -3);
            rig->SetFormantAmount(rig.info, amount);
            rig->SetFormantSmoothing(rig.info, 2.5f);
        };
        if (early) rig.At(0, settle);
        rig.At(20000, [&] {
            if (!early) settle();
            rig->SetFormantPreserve(rig.info, true);
        });
        return rig.Run(input, 700);
    };
    const Signal late = run(false, 0.5f);
    EXPECT_EQ(MaxDifference(run(true, 0.5f), late), 0);
    EXPECT_GT(MaxDifference(run(false, 1), late), 1e-3);
}

TEST_P(DezidoSound, TheEndStaysInPlaceWhenTheStretchChanges) {
    constexpr std::size_t kFrames = 70000;
    constexpr std::size_t kAfterClick = 2205;
    for (const auto& [first, second] : {std::pair{1., 2.}, {2., 0.5}}) {
        EngineRig rig{GetParam()};
        rig->SetStretchFactor(rig.info, first);
        rig.At(60000, [&rig, later = second] { rig->SetStretchFactor(rig.info, later); });
        const Signal output = rig.Run(
            {Mixed(Scaled(Tone(kFrames), 0.01), Bursts(kFrames, kFrames - kAfterClick, kFrames, 300, 0.5))});
        EXPECT_NEAR(output.Frames() - PeakPosition(output[0]), second * kAfterClick, 700) << second;
    }
}

TEST(DezidoVocoder, AnEventThatTheFramesHaveYetToReachOutlastsAnImmediateStretch) {
    EngineRig rig{kVocoder};
    rig->AddStretchEvent(rig.info, 10000, 2);
    rig.At(45000, [&] { rig->SetStretchFactor(rig.info, 0.5); });
    const Signal output = rig.Run({Impulse(40000, 35000)});
    EXPECT_EQ(rig->GetStretchFactor(rig.info), 2);
    EXPECT_NEAR(output.Frames() - PeakPosition(output[0]), 10000, 441);
}

TEST(DezidoVocoder, TonesKeepTheirLevelAndPurity) {
    for (const auto& [hz, stretch, rate] :
         {std::tuple{60., 0.5, 44100}, {1000., 1., 48000}, {10000., 2., 44100}}) {
        EngineRig rig{{.vocoder = true, .sampleRate = rate}};
        rig->SetTransientAmount(rig.info, 0);
        rig->SetStretchFactor(rig.info, stretch);
        const Signal output = rig.Run({Sine(FramesIn(1.2 / stretch, rate), hz, rate)});
        const Samples steady = Slice(output[0], FramesIn(0.6, rate), FramesIn(0.3, rate));
        EXPECT_NEAR(ToneDb(steady, hz, rate), 0, 0.5) << hz;
        if (stretch <= 1) {
            EXPECT_LT(ResidualDb(steady, hz, rate), -45) << hz;
        }
    }
}

// A vocoder stream's transient amount is the strength of its harmonic lock, which returns the harmonics of
// the tracked pitch to the input's own phases. It holds those of a low voice of 63 Hz, and so its waveform,
// where drifting harmonics would leave little of it.
TEST(DezidoVocoder, HarmonicLockHoldsTheWaveformOfALowVoice) {
    constexpr int kPeriod = 700;
    const Samples voice = GlidingPulses(2 * kGlideFrames + 44100, kPeriod);
    const auto likeness = [&](float lock) {
        EngineRig rig{kVocoder};
        rig->SetTransientAmount(rig.info, lock);
        rig->SetStretchFactor(rig.info, 1.5);
        return WaveformLikeness(Slice(rig.Run({voice})[0], 60000, 4 * kPeriod), voice, kPeriod);
    };
    EXPECT_GT(likeness(1), 0.98);
    EXPECT_LT(likeness(0), 0.6);
}

TEST(DezidoTimeDomain, PassesItsInputAtUnity) {
    const Signal input = Programme(2, 100000, kRate);
    for (const auto& [lowLatency, tolerance] : {std::pair{false, 0.004}, {true, 0.02}}) {
        EngineRig rig{{.lowLatency = lowLatency, .channels = 2}};
        EXPECT_LT(MaxDifference(input, rig.Run(input, 700)), tolerance * Peak(input)) << lowLatency;
    }
}

TEST(DezidoTimeDomain, AnIdleCorrectorComesAndGoesWithoutATrace) {
    // At this rate the rings wrap after about 200000 samples.
    const Signal input = Programme(1, 250000, 8000);
    EngineRig plain{{.sampleRate = 8000}}, switched{{.sampleRate = 8000}};
    for (EngineRig* rig : {&plain, &switched}) (*rig)->SetStretchFactor(rig->info, 2);
    for (const std::size_t position : {0, 20000, 60000, 130000, 200000})
        switched.At(position, [&] {
            switched->SetFormantPreserve(switched.info, !switched->GetFormantPreserve(switched.info));
        });
    EXPECT_LT(MaxDifference(plain.Run(input), switched.Run(input)), 1e-5);
}

TEST(DezidoTimeDomain, APitchedUpVoiceWithItsFormantsHeldFallsSilentWithItsInput) {
    // The highest shift that does not alias widens the resampler's kernel the most. The corrector's ring
    // wraps some eight seconds of this input later, so a read beyond the corrected signal would find the
    // noise again.
    const Signal input{Concatenated({Noise(FramesIn(1, kRate), 0.5, 7), Silence(FramesIn(9, kRate))})};
    for (const StreamSetup& setup : {kTimeDomain, kLowLatency}) {
        EngineRig rig{setup};
        rig->SetPitchShift(rig.info, 17);
        rig->SetFormantPreserve(rig.info, true);
        const Signal output = rig.Run(input);
        EXPECT_GT(Peak(Slice(output[0], 0, FramesIn(1, kRate))), 0.3) << setup;
        EXPECT_LT(Peak(Slice(output[0], FramesIn(2, kRate))), 1e-6) << setup;
    }
}

TEST(DezidoTimeDomain, PassesItsInputAgainAfterCompressing) {
    // One of these events finds a period about to be dropped.
    const Signal input{Tone(20000)};
    for (const std::uint64_t position : {5000, 5200, 5400}) {
        EngineRig rig{{.lowLatency = true, .segmentMs = 10}};
        rig->SetStretchFactor(rig.info, 0.25);
        rig->AddStretchEvent(rig.info, position, 1);
        const Samples steady = Slice(rig.Run(input)[0], 5000, 8000);
        EXPECT_NEAR(ToDb(Rms(steady) / Rms(input[0])), 0, 0.05) << position;
    }
}

TEST(DezidoTimeDomain, SplicesASineWithoutChangingItsLevel) {
    // A period of a whole number of samples makes each repeat or skip a crossfade of two equal waves, whose
    // windows then add up to within half a dB of 1; a power-keeping pair would swell by up to 3 dB and a
    // steeper one would dip. A plain stream looks for periods of at least three eighths of its segments
    // (15 ms here) and takes a shorter one as a multiple of it, which it repeats with the nearly
    // power-keeping windows meant for unrelated sound: a sine of 100 samples a period swells there by 2.6 dB.
    const struct {
        bool lowLatency;
        double stretch;
        std::size_t period;
    } cases[] = {{false, 0.7, 100}, {false, 1.5, 700}, {true, 0.7, 100}, {true, 1.5, 100}};
    for (const auto& c : cases) {
        const Samples sine = Scaled(Sine(40000, kRate / static_cast<double>(c.period), kRate), 0.5);
        const double level = 0.5 / std::sqrt(2);
        EngineRig rig{{.lowLatency = c.lowLatency}};
        rig->SetStretchFactor(rig.info, c.stretch);
        const Samples out = rig.Run({sine})[0];
        for (std::size_t p = 5000; p + 5000 + c.period < out.size(); p += c.period)
            ASSERT_NEAR(ToDb(Rms(Slice(out, p, c.period)) / level), 0, 0.5)
                << "at " << p << (c.lowLatency ? ", low latency" : "") << ", stretched by " << c.stretch;
    }
}

// A time-domain stream keeps the pitch of a tone whose period is as long as three quarters of its segments,
// which run from 10 to 100 ms; a longer or shorter request is taken as the nearest of those. A longer period
// is spliced at some fraction of itself, and its pitch moves by several semitones.
TEST(DezidoTimeDomain, StretchesTheLongestPeriodThatItsSegmentsHold) {
    const struct {
        float segmentMs;
        double periodMs;
        bool held = true;
    } cases[] = {{100, 72}, {95, 68}, {400, 72}, {40, 28}, {8, 7}, {0, 7}, {8, 10, false}};
    std::vector<double> sawtooth;
    for (int k = 1; k <= 40; ++k) sawtooth.push_back(0.3 / k);
    for (const auto& c : cases) {
        const double hz = 1000 / c.periodMs;
        const Samples tone =
            HarmonicTone(FramesIn(20 * c.periodMs / 1000, kRate) + 20000, hz, kRate, sawtooth);
        for (const double stretch : {1.5, 0.7}) {
            EngineRig rig{{.lowLatency = true, .segmentMs = c.segmentMs}};
            rig->SetStretchFactor(rig.info, stretch);
            const Samples out = rig.Run({tone})[0];
            const std::size_t span = FramesIn(6 * c.periodMs / 1000, kRate);
            const double measured =
                MeasurePitch(Slice(out, (out.size() - span) / 2, span), kRate, 0.5 * hz, 3 * hz);
            SCOPED_TRACE(testing::Message()
                         << "segments of " << c.segmentMs << " ms, stretched by " << stretch);
            if (c.held)
                EXPECT_NEAR(measured, hz, hz / 200);
            else
                EXPECT_GT(std::abs(Cents(measured, hz)), 300);
        }
    }
}

TEST(DezidoEngine, ClicksSoundOnceAndOnTime) {
    constexpr std::size_t kSpacing = 22050;
    constexpr std::size_t kFirst = kSpacing / 2;
    const struct {
        StreamSetup setup;
        double stretch;
        std::size_t clicks;
        double toleranceMs = 10;  // Compressing splices may be up to a period late.
    } cases[] = {{kTimeDomain, 2, 12}, {kTimeDomain, 0.6, 12, 15}, {kVocoder, 2, 3}, {kVocoder, 0.6, 3}};
    for (const auto& c : cases) {
        EngineRig rig{c.setup};
        rig->SetStretchFactor(rig.info, c.stretch);
        const Signal output = rig.Run({Clicks(c.clicks * kSpacing, kFirst, kSpacing)});
        const std::size_t span = output.Frames() / c.clicks;
        for (std::size_t click = 0; click < c.clicks; ++click) {
            SCOPED_TRACE(testing::Message() << c.setup << ", stretch " << c.stretch << ", click " << click);
            const Samples around = Slice(output[0], click * span, span);
            const std::size_t position = PeakPosition(around);
            EXPECT_NEAR(position, c.stretch * kFirst, c.toleranceMs * kRate / 1000);
            EXPECT_GT(Peak(around), 0.5);
            EXPECT_GT(Energy(Slice(around, position - 50, 100)), 0.9 * Energy(around));
        }
    }
}

}  // namespace
}  // namespace dsp::stretch::dezido
