#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/pitch/detail/cepstrum.h>
#include <zerizizerid/pitch/detail/correction_planner.h>
#include <zerizizerid/pitch/detail/lag_search.h>
#include <zerizizerid/pitch/detail/scale.h>
#include <zerizizerid/pitch/detail/splice_matcher.h>
#include <zerizizerid/pitch/detail/splicer.h>
#include <zerizizerid/pitch/pitch_correct_dsp.h>
#include <zerizizerid/pitch/stretch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

// Also when the end is fitted to the duration: there is as much input left as output owed, and it is copied.
TEST(PitchCorrect, WithoutAnEnvelopeOnlyDelays) {
    const Samples clip = Noise(250000);
    for (const std::size_t callFrames : {100, 4096, 300000})
        for (const bool blockwiseEnd : {true, false})
            for (const bool flatEnvelope : {false, true}) {
                PitchCorrectDSP effect;
                effect.SetParameter(PitchCorrectDSP::kBlockwiseEnd, blockwiseEnd);
                if (flatEnvelope) effect.SetCorrectionEnvelope(0, std::vector(300, 1.0));
                EXPECT_EQ(MaxDifference(Render(effect, clip, callFrames), Delayed(Padded(clip, 4920), 4920)),
                          0)
                    << callFrames << ' ' << blockwiseEnd << ' ' << flatEnvelope;
            }
}

TEST(PitchCorrect, KeepsItsRateWhenGivenOneThatItCannotRun) {
    const Samples clip = Noise(50000);
    PitchCorrectDSP effect;
    for (const int rate : {0, -1, 1000000000, std::numeric_limits<int>::max()}) effect.SetSampleRate(rate);
    EXPECT_EQ(MaxDifference(Render(effect, clip, 4096), Delayed(Padded(clip, 4920), 4920)), 0)
        << "as at 44.1 kHz";
}

TEST(PitchCorrect, MeasuresThePeriod) {
    for (const double hz : {85.0, 220.0, 441.0, 880.0, 3000.0}) {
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
    const struct {
        float fftSize, rangeCents;
        double wantHz;
    } cases[] = {{1, 110, 440}, {0.5f, 110, 440}, {0, 110, 440}, {1, 20, 450}};
    for (const auto& [fftSize, rangeCents, wantHz] : cases) {
        PitchCorrectDSP effect;
        effect.SetParameter(PitchCorrectDSP::kFFTSize, fftSize);
        effect.SetParameter(PitchCorrectDSP::kRangeCents, rangeCents);
        Measure(effect, clip);
        PitchCorrectDSP copy(effect);
        EXPECT_NEAR(Cents(MeasurePitch(Slice(Render(copy, clip, 512), 15000, 16000), kRate), wantHz), 0, 5);
    }
}

// Both passes of the offline correction, one measuring and one rendering, take the sample as 0.
TEST(PitchCorrect, BothPassesTakeABadSampleAsSilence) {
    Samples zeroed = Sine(kRate, 450, kRate, 0.5);
    zeroed[10000] = 0;
    PitchCorrectDSP clean;
    Measure(clean, zeroed);
    std::vector<float> cleanProfile, profile;
    clean.GetPitchProfile(cleanProfile);
    const Samples cleanOut = Render(clean, zeroed, 512);
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f}) {
        Samples spoilt = zeroed;
        spoilt[10000] = bad;
        PitchCorrectDSP effect;
        Measure(effect, spoilt);
        effect.GetPitchProfile(profile);
        EXPECT_EQ(profile, cleanProfile) << bad;
        EXPECT_EQ(MaxDifference(Render(effect, spoilt, 512), cleanOut), 0) << bad;
    }
}

// At 1.3 the last block's next output falls more than a frame into what the fit has left. At 0.5 the splices
// on a sine make up less than the output runs ahead, which passes the duration before the clip's input ends;
// so does a glide that ends low.
TEST(PitchCorrect, TheEndFitGivesTheDurationAfterTheOpeningFrames) {
    const struct {
        double first, last;
    } envelopes[] = {{1, 1},       {0.95, 0.95}, {1.05, 1.05}, {1.3, 1.3}, {0.5, 0.5},
                     {0.75, 0.75}, {1.5, 1.5},   {2, 2},       {2, 0.5},   {0.5, 2}};
    constexpr int kCallFrames = 500;
    for (const int rate : {44100, 48000})
        for (const int duration : {20000, 200000})
            for (const auto& [first, last] : envelopes) {
                const int blocks = duration / (rate / 40) + 1;
                std::vector<double> envelope(static_cast<std::size_t>(blocks));
                for (int i = 0; i < blocks; ++i)
                    envelope[i] = first * std::pow(last / first, i / (blocks - 1.0));
                PitchCorrectDSP effect;
                effect.SetSampleRate(rate);
                effect.SetParameter(PitchCorrectDSP::kBlockwiseEnd, 0);
                effect.SetCorrectionEnvelope(0, envelope);
                Start(effect, duration, false, false);
                Signal signal{Padded(Sine(duration, 220, rate), duration)};
                int written = 0;
                for (std::size_t at = 0; at < signal.Frames(); at += kCallFrames)
                    written += effect.ProcessWithEnvelope(signal.Pointers(at), signal.Pointers(at),
                                                          kCallFrames, false);
                EXPECT_EQ(written, duration + 256) << rate << ' ' << duration << ' ' << first << ' ' << last;
            }
}

// At 0.5 on a sine the blocks pass the duration before the clip's input ends. The pass then ends with what
// they gave up to the duration, as a pass that renders its end block by block gives it.
TEST(PitchCorrect, TheEndFitCutsBackWhatTheBlocksGavePastTheDuration) {
    for (const int duration : {20000, 200000}) {
        Samples outputs[2];
        for (const bool blockwise : {false, true}) {
            PitchCorrectDSP effect;
            effect.SetParameter(PitchCorrectDSP::kBlockwiseEnd, blockwise);
            effect.SetCorrectionEnvelope(0, std::vector(duration / 1102 + 1, 0.5));
            Start(effect, duration, false, false);
            Signal signal{Padded(Sine(duration, 220, kRate), duration)}, out(1, 500);
            for (std::size_t at = 0; at < signal.Frames(); at += 500) {
                const int frames =
                    effect.ProcessWithEnvelope(signal.Pointers(at), out.Pointers(), 500, false);
                if (frames == 0) continue;
                const auto from = out[0].begin() + (at < 4920 ? 4920 - static_cast<std::ptrdiff_t>(at) : 0);
                outputs[blockwise].insert(outputs[blockwise].end(), from, from + frames);
            }
        }
        ASSERT_EQ(outputs[0].size(), duration + 256u);
        EXPECT_EQ(outputs[0], Slice(outputs[1], 0, duration + 256)) << duration;
    }
}

// Where a sine, resampled, crosses zero upwards or downwards, from `first` on.
std::vector<double> ZeroCrossings(const Samples& samples, std::size_t first) {
    std::vector<double> crossings;
    for (std::size_t i = first; i + 1 < samples.size(); ++i)
        if ((samples[i] < 0) != (samples[i + 1] < 0))
            crossings.push_back(static_cast<double>(i) + samples[i] / (samples[i] - samples[i + 1]));
    return crossings;
}

// Rendering from a block into the clip leaves a block less of it than of output owed; rendering from a block
// before it, a block more. The sine is copied until the end fit; from the first frame that the fit changes
// on, the frames left are spread evenly over those owed, the last onto the last, so that each zero crossing
// of the output maps back onto one of the sine's.
TEST(PitchCorrect, TheEndFitSpreadsWhatIsLeftEvenlyToTheDuration) {
    constexpr long long kDuration = 20000, kBlock = 1102;
    constexpr double kHz = 97, kHalfCyclesPerFrame = 2 * kHz / kRate;
    const Samples clip = Sine(kDuration, kHz, kRate, 0.5);
    const struct {
        long long startOffset, currentOffset;
    } cases[] = {{0, kBlock}, {kBlock, 0}, {2 * kBlock, 0}};
    for (const auto& [startOffset, currentOffset] : cases) {
        PitchCorrectDSP effect;
        effect.SetParameter(PitchCorrectDSP::kBlockwiseEnd, 0);
        effect.SetStartOffset(startOffset);
        effect.SetCurrentOffset(currentOffset);
        const Samples out = Slice(Render(effect, clip, 500), 4920);
        const auto fitted = static_cast<std::size_t>(std::ranges::mismatch(out, clip).in1 - out.begin());
        ASSERT_LT(fitted, clip.size() - 2000) << startOffset << ' ' << currentOffset;

        // The first 256 frames pass straight through ahead of the blocks, so both what is owed and what is
        // left end 255 frames after the clip: the output by its count, the input on the timeline, which the
        // stream joins at the current offset.
        const auto first = static_cast<double>(fitted);
        const double lastInput = kDuration + 255 + startOffset - currentOffset, lastOutput = kDuration + 255;
        const double ratio = (lastInput - first) / (lastOutput - first);
        int checked = 0;
        for (const double crossing : ZeroCrossings(out, fitted + 1)) {
            const double halfCycles = (first + (crossing - first) * ratio) * kHalfCyclesPerFrame;
            if (halfCycles > (kDuration - 20) * kHalfCyclesPerFrame) break;
            EXPECT_NEAR(halfCycles, std::round(halfCycles), 0.05 * kHalfCyclesPerFrame)
                << startOffset << ' ' << currentOffset << " at " << crossing;
            ++checked;
        }
        EXPECT_GT(checked, 5) << startOffset << ' ' << currentOffset;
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

TEST(PitchCorrect, EveryFFTSizeMeasuresAndRendersAtTheExtremeRates) {
    for (const int rate : {8000, 192000})
        for (const float fftSize : {0.0f, 0.5f, 1.0f}) {
            PitchCorrectDSP effect;
            effect.SetSampleRate(rate);
            effect.SetParameter(PitchCorrectDSP::kFFTSize, fftSize);
            effect.SetParameter(PitchCorrectDSP::kBlockwiseEnd, fftSize);
            const Samples clip = Sine(std::max(8000, rate / 4), rate / 100.0, rate, 0.5);
            Measure(effect, clip);
            std::vector<float> profile;
            effect.GetPitchProfile(profile);
            EXPECT_NEAR(profile.at(3), 100, 0.3) << rate << ' ' << fftSize;
            EXPECT_NEAR(Peak(Render(effect, clip, 300)), 0.5, 0.05);
        }
}

TEST(PitchCorrect, MeasuresKeysDistancesAndPeakGains) {
    EXPECT_NEAR(pitch::WaveLengthToKey(50, 44000, 440), 12, 1e-12);
    EXPECT_EQ(pitch::WaveLengthToKey(0, 44000, 440), -48);
    const float wave[] = {1, -3, 0.5f, -1};
    EXPECT_EQ(pitch::GetCorrelationAndSQ(wave, wave + 2, 2), 4.25);
    EXPECT_EQ(pitch::GetInsertWaveScale(wave + 2, 2), 2);
}

TEST(PitchCorrect, PlansTowardsTheNearestNote) {
    EXPECT_EQ(pitch::GetCorrectRatio(50, kRate, pitch::GetFrequencies(441, 2, 1)), 1);
    pitch::BlockTrack track{{100, 100, 145, 100, 0, 100, 100}, {}};
    pitch::CorrectionPlanner{pitch::GetFrequencies(440, 11, 0), kRate, 110, 2}.CalculateCorrections(7, track);
    EXPECT_EQ(track.profile, std::vector(7, 100.0f));
    EXPECT_NEAR(track.envelope[3], 440.0 / 441, 1e-12);
    EXPECT_NEAR(track.envelope[0], (2 + 4.5 * 440 / 441) / 6.5, 1e-12);
}

// The FFT size knob has three thirds, and the real-time latency is the FFT (or a block of 1/40 s, if longer)
// and 17 blocks more.
TEST(PitchCorrect, TheFFTSizeKnobHasThreeThirds) {
    const struct {
        float knob, reads;
        unsigned fftSize;
    } cases[] = {{0, 0, 1024},       {0.3f, 0, 1024}, {0.4f, 0.5f, 2048},
                 {0.6f, 0.5f, 2048}, {0.7f, 1, 4096}, {1, 1, 4096}};
    for (const auto& c : cases) {
        PitchCorrectDSP effect;
        effect.SetParameter(PitchCorrectDSP::kFFTSize, c.knob);
        EXPECT_EQ(effect.GetParameter(PitchCorrectDSP::kFFTSize), c.reads) << c.knob;
        EXPECT_EQ(effect.GetLatency(true), std::max(c.fftSize, 1102u) + 17 * 1102) << c.knob;
    }
}

// A chromatic scale moves a pitch anywhere from 20 Hz to 8 kHz onto its nearest equal-tempered note.
TEST(PitchCorrect, PlansTheNearestEqualTemperedNoteFrom20HzTo8kHz) {
    const pitch::Scale chromatic = pitch::GetFrequencies(440, 11, 2);
    for (const double hz : {21.0, 100.0, 261.0, 1000.0, 4500.0, 7900.0, 15.0, 8500.0}) {
        const double note = 440 * std::exp2(std::round(12 * std::log2(hz / 440)) / 12);
        const double want = hz >= 20 && hz <= 8000 ? note / hz : 1;
        EXPECT_NEAR(pitch::GetCorrectRatio(static_cast<float>(kRate / hz), kRate, chromatic), want, 1e-5)
            << hz;
    }
}

// A wavelength that agrees with neither neighbour, while they agree within 10 % with each other, becomes
// their mean; if they are only within 20 %, a longer one than their mean is left alone.
TEST(PitchCorrect, BridgesAWavelengthBetweenNeighboursThatAgree) {
    const struct {
        std::vector<float> profile, want;
    } cases[] = {{{100, 100, 145, 107, 107}, {100, 100, 103.5f, 107, 107}},
                 {{100, 100, 145, 115, 115}, {100, 100, 145, 115, 115}}};
    for (const auto& c : cases) {
        pitch::BlockTrack track{c.profile, {}};
        pitch::CorrectionPlanner{pitch::GetFrequencies(440, 11, 2), kRate, 110, 2}.CalculateCorrections(
            5, track);
        EXPECT_EQ(track.profile, c.want);
    }
}

// A block far quieter than the loudest counts as unvoiced: 25 dB below it is measured, 35 dB below is not.
TEST(PitchCorrect, MeasuresQuietPassagesUpTo30DbBelowThePeak) {
    const Samples clip =
        Concatenated({Sine(22050, 220, kRate, 0.5), Sine(22050, 220, kRate, 0.5 * std::pow(10, -25 / 20.0)),
                      Sine(22050, 220, kRate, 0.5 * std::pow(10, -35 / 20.0))});
    PitchCorrectDSP effect;
    Measure(effect, clip);
    std::vector<float> profile;
    effect.GetPitchProfile(profile);
    ASSERT_GE(profile.size(), 54u);
    for (const std::size_t block : {26, 30, 34}) EXPECT_NEAR(profile[block], kRate / 220.0, 0.3) << block;
    for (const std::size_t block : {44, 48, 52}) EXPECT_EQ(profile[block], 0) << block;
}

// A pause has no pitch: the period may be held over its first 50 ms, but no longer. Here the pause fills
// blocks 20 to 27 of 1/40 s.
TEST(PitchCorrect, ReadsAPauseAsUnvoicedAfterItsFirst50Ms) {
    const Samples tone = Sine(22050, 220, kRate, 0.5);
    PitchCorrectDSP effect;
    Measure(effect, Concatenated({tone, Samples(8820), tone}));
    std::vector<float> profile;
    effect.GetPitchProfile(profile);
    ASSERT_GE(profile.size(), 34u);
    for (std::size_t block = 22; block < 28; ++block) EXPECT_EQ(profile[block], 0) << block;
    for (const std::size_t block : {19, 30}) EXPECT_NEAR(profile[block], kRate / 220.0, 0.3) << block;
}

// A pause that the profile shows as unvoiced ends the note: the next one is read at its own pitch, even an
// octave above the last, whose period it also repeats after. Both notes start and end on block boundaries,
// so that the first frame of the new note holds nothing else.
TEST(PitchCorrect, AfterAnUnvoicedPauseReadsANoteAnOctaveUpAtItsOwnPitch) {
    for (const int rate : {44100, 48000})
        for (const double hz : {110.0, 196.0})
            for (const bool vowel : {true, false})
                for (const int pauseBlocks : {4, 5, 8}) {
                    const int block = rate / 40;
                    const auto note = [&](double noteHz) {
                        return vowel ? Vowel(20 * block, noteHz, rate)
                                     : HarmonicTone(20 * block, noteHz, rate, {0.5, 0.3, 0.2});
                    };
                    PitchCorrectDSP effect;
                    effect.SetSampleRate(rate);
                    Measure(effect, Concatenated({note(hz), Samples(pauseBlocks * block), note(2 * hz)}));
                    std::vector<float> profile;
                    effect.GetPitchProfile(profile);
                    const std::size_t onset = 20 + pauseBlocks;
                    ASSERT_GE(profile.size(), onset + 16);
                    EXPECT_EQ(profile[onset - 1], 0)
                        << rate << ' ' << hz << ' ' << vowel << ' ' << pauseBlocks;
                    int right = 0;
                    for (std::size_t b = onset; b < onset + 16; ++b)
                        right += std::abs(profile[b] * 2 * hz / rate - 1) < 0.03;
                    EXPECT_EQ(right, 16) << rate << ' ' << hz << ' ' << vowel << ' ' << pauseBlocks;
                }
}

// The host's envelope is taken at any ratio from 0.5 to 2.
TEST(PitchCorrect, RendersTheHostsRatiosFromAHalfToTwo) {
    for (const double ratio : {0.6, 1.8}) {
        PitchCorrectDSP effect;
        const Samples clip = Sine(kRate, 220, kRate, 0.5);
        effect.SetCorrectionEnvelope(0, std::vector(50, ratio));
        EXPECT_NEAR(Cents(MeasurePitch(Slice(Render(effect, clip, 512), 15000, 8000), kRate), 220 * ratio), 0,
                    10)
            << ratio;
    }
}

// At a steady ratio a tone comes out as the same tone, moved: what the resampler adds is 65 dB below it.
TEST(PitchCorrect, ResamplesAToneCleanly) {
    for (const double hz : {1000.0, 8000.0}) {
        PitchCorrectDSP effect;
        effect.SetCorrectionEnvelope(0, std::vector(60, 1.03));
        const Samples out = Slice(Render(effect, Sine(60000, hz, kRate, 0.5), 700), 20000, 16384);
        EXPECT_LT(ResidualDb(out, 1.03 * hz, kRate) - ToneDb(out, 1.03 * hz, kRate), -65) << hz;
    }
}

// A tone whose wavelength is a whole number of frames matches itself exactly one wavelength on, so splicing
// by whole wavelengths leaves the resampled tone one pure sine. A splice taken before the output has drifted
// half a wavelength has no whole wavelength within reach, and jumps the phase.
TEST(PitchCorrect, SplicesAToneOfWholeWavelengthsWithoutASeam) {
    for (const double hz : {147.0, 441.0})
        for (const double ratio : {0.94, 0.97, 1.03, 1.06}) {
            PitchCorrectDSP effect;
            effect.SetCorrectionWL(std::vector(100, static_cast<float>(kRate / hz)));
            effect.SetCorrectionEnvelope(0, std::vector(100, ratio));
            const Samples out = Slice(Render(effect, Sine(100000, hz, kRate, 0.5), 700), 20000, 65536);
            EXPECT_LT(ResidualDb(out, ratio * hz, kRate) - ToneDb(out, ratio * hz, kRate), -65)
                << hz << ' ' << ratio;
        }
}

// A cepstrum of narrow peaks of the given heights at the given lags, on a slightly negative floor that
// follows the lobe at lag 0.
std::vector<float> PeakedCepstrum(const std::vector<std::pair<int, float>>& peaks) {
    std::vector<float> cepstrum(1024, -0.01f);
    cepstrum[0] = 0;
    cepstrum[1] = 0.5f;
    for (const auto& [lag, height] : peaks) {
        cepstrum[lag - 1] = cepstrum[lag + 1] = height / 2;
        cepstrum[lag] = height;
    }
    return cepstrum;
}

// The choice between two peaks, and how far the last accepted period holds a short one back.
TEST(PitchCorrect, ChoosesBetweenCepstralPeaksAndHoldsShortOnesBack) {
    const struct {
        std::vector<std::pair<int, float>> peaks;
        float reference;
        int wantCount;
        std::array<float, 2> wantPeriods;
    } cases[] = {
        {{{100, 1}}, 0, 1, {100, 100}},
        {{{5, 3}, {100, 1}}, 0, 1, {100, 100}},        // below the shortest lag
        {{{30, 1}, {60, 0.95f}}, 0, 2, {30, 60}},      // equals an octave apart: both
        {{{30, 1}, {100, 3.5f}}, 0, 1, {100, 30}},     // dominant, with the other beside it
        {{{30, 1}}, 200, 1, {200, 200}},               // below a fifth: the reference
        {{{30, 3.5f}, {100, 1}}, 200, 1, {200, 200}},  // dominant, and below a fifth
        {{{30, 2.5f}, {100, 1}}, 200, 1, {30, 30}},    // not three times the longer: only that is held back
        {{{30, 1}, {100, 0.4f}}, 200, 1, {30, 30}},    // a crest at 0.4 of the tallest is a peak
        {{{30, 1}, {100, 0.15f}}, 0, 1, {30, 30}},     // one at 0.15 is not
        {{{11, 5}, {100, 0.5f}}, 0, 1, {11, 100}},     // a falling slope at the shortest lag sets no bar
        {{{40, 1}, {100, 1.1f}}, 300, 2, {40, 100}},
        {{{40, 1}, {50, 0.4f}}, 300, 1, {300, 300}},  // 50 is within an octave of 40
    };
    for (const auto& c : cases) {
        const std::vector<float> cepstrum = PeakedCepstrum(c.peaks);
        const pitch::Candidates got = pitch::FFT_CalculatePitch(cepstrum, 11, c.reference);
        EXPECT_EQ(got.count, c.wantCount) << c.peaks[0].first << ' ' << c.peaks.back().second;
        EXPECT_EQ(got.periods, c.wantPeriods) << c.peaks[0].first << ' ' << c.peaks.back().second;
    }
}

// Noise of 0.8 peak, in which the pattern returns at 600 frames at its own level or lower: a half is still a
// match, 0.3 is poor. The distance that decides it is summed here sample by sample.
TEST(PitchCorrect, TheSpliceMatcherTakesAGoodMatchAndRefusesAPoorOne) {
    constexpr int kOffsets = 1000, kLength = 300, kAt = 600;
    const Samples pattern = Noise(kLength, 0.8, 7);
    const double patternEnergy = 1 + Energy(pattern);
    pitch::SpliceMatcher matcher(2 * (kOffsets + kLength));
    for (const double level : {1.0, 0.8, 0.5, 0.3, 0.0})
        for (const bool forced : {false, true}) {
            Samples search = Noise(kOffsets + kLength, 0.8, 8);
            for (int i = 0; i < kLength; ++i) search[kAt + i] = static_cast<float>(level * pattern[i]);
            int best = 0;
            double least = std::numeric_limits<double>::infinity();
            for (int offset = 0; offset < kOffsets; ++offset) {
                double distance = 1;
                for (int i = 0; i < kLength; ++i)
                    distance += (search[offset + i] - pattern[i]) * (search[offset + i] - pattern[i]);
                if (distance <= least) {
                    least = distance;
                    best = offset;
                }
            }
            const bool poor = least > 0.4 * patternEnergy;
            ASSERT_NE(poor, level >= 0.5) << level << ": the match is not where it was built to be";
            EXPECT_EQ(matcher.Match(search.data(), pattern.data(), kOffsets, kLength, forced),
                      poor && !forced ? -1 : best)
                << level << ' ' << forced;
        }
}

// On noise the material faded from and the material faded to are unlike, so each frame after the new read
// position shows how far the fade has come: (faded - from) / (to - from).
TEST(PitchCorrect, ASpliceCrossfadesOverAPeriodOr600FramesAt44100) {
    const struct {
        int rate, period, wantFade;
    } cases[] = {{44100, 0, 600},  {48000, 0, 653},   {22050, 0, 300},  {8000, 0, 108},
                 {96000, 0, 1306}, {44100, 200, 200}, {96000, 437, 437}};
    for (const auto& [rate, period, wantFade] : cases) {
        const int block = rate / 40, staged = 3 * block + 512, run = block;
        const int drift = period > 0 ? period : 800 * rate / 44100 + 1;
        pitch::Splicer splicer({1, rate, block, 4096}, staged);
        pitch::ChannelQueue staging(1, 2 * staged);
        const Samples noise = Noise(staged, 0.8, 3);
        const float* const channels[] = {noise.data()};
        staging.Append(channels, 0, staged);
        const int jump = splicer.Splice(staging, run, drift, period);
        ASSERT_NE(jump, 0) << rate << ' ' << period;
        const int next = pitch::kHistoryFrames + run;
        int measured = 0, wrong = 0;
        for (int i = 0; i < 2 * wantFade; ++i) {
            const double from = noise[next + i], to = noise[next + jump + i];
            if (std::abs(to - from) < 0.2) continue;
            const double share = (staging[0][next + jump + i] - from) / (to - from);
            if (std::abs(share - std::min(1.0, (i + 1.0) / wantFade)) > 1e-3) ++wrong;
            ++measured;
        }
        EXPECT_GT(measured, wantFade) << rate << ' ' << period;
        EXPECT_EQ(wrong, 0) << rate << ' ' << period;
    }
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
    // The first segment, 2200 frames less the 110 of its tail, follows the latency at once. Each later one
    // starts a segment of 2205 frames on and so, at the ratio 1, 2205 - 2200 + 110 = 115 frames early.
    const Samples in = Noise(200000), out = Shifted(in, {});
    EXPECT_EQ(Stretch().GetLatency(), 28902);
    EXPECT_EQ(Peak(Slice(out, 0, 28902)), 0);
    EXPECT_EQ(MaxDifference(Slice(out, 28902, 2090), Slice(in, 0, 2090)), 0);
    EXPECT_EQ(MaxDifference(Slice(out, 40000), Slice(Delayed(in, 28787), 40000)), 0);
}

TEST(Stretch, AtTheRatioOneASearchedSpliceKeepsEverySampleInPlace) {
    // Clicks 1500 frames apart make the first search find the lag 2090 - 1500 at which the sound goes on from
    // the first segment's tail, and every later one the lag of the one before, so that the segments join
    // without a seam. The kernel's phase 0 then leaves each click whole on its own frame, just the latency
    // later, with -0.063 or -0.032 of it on the frames either side.
    Samples clicks(60000);
    for (std::size_t at = 1000; at < clicks.size(); at += 1500) clicks[at] = 1;
    for (const float quality : {1.0f, 2.0f}) {
        const Samples out = Shifted(clicks, {1, quality});
        const double side = quality == 1 ? -0.0628 : -0.0319;
        for (std::size_t at = 1000; at + 28902 < out.size(); at += 1500) {
            ASSERT_NEAR(out[28902 + at], 1, 1e-6) << quality << ' ' << at;
            ASSERT_NEAR(out[28902 + at - 1], side, 1e-3) << quality << ' ' << at;
            ASSERT_NEAR(out[28902 + at + 1], side, 1e-3) << quality << ' ' << at;
        }
    }
}

TEST(Stretch, MultipliesTheFrequency) {
    for (const float quality : {1.0f, 2.0f})
        for (const float ratio : {0.5f, 0.8f, 1.25f, 2.0f}) {
            const Samples out = Shifted(Sine(60000, 440, kRate), {ratio, quality});
            EXPECT_NEAR(MeasurePitch(Slice(out, 40000), kRate) / 440 / ratio, 1, 0.005);
        }
}

TEST(Stretch, SampleBySampleMatchesBlocks) {
    const auto oneByOne = [](Samples samples, float ratio, bool primed = true) {
        Stretch shifter;
        shifter.SetParameter(Stretch::kRatio, ratio);
        shifter.SetParameter(Stretch::kQuality, 1);
        if (primed) shifter.Process(nullptr, nullptr, 0);
        for (float& sample : samples) shifter.ProcessOneSample(sample, sample);
        return samples;
    };
    const Samples in = Noise(60000);
    for (const float ratio : {0.8f, 1.25f}) {
        EXPECT_EQ(MaxDifference(oneByOne(in, ratio), Shifted(in, {ratio, 1})), 0);

        // The latency's zeros, then at once the tone, at its new pitch; also from a new object that was never
        // given a block in which to take in its settings.
        for (const bool primed : {true, false}) {
            const Samples tone = oneByOne(Sine(60000, 440, kRate), ratio, primed);
            EXPECT_EQ(Peak(Slice(tone, 0, 28902)), 0);
            EXPECT_GT(Peak(Slice(tone, 28902, 10)), 0.01) << ratio << ' ' << primed;
            EXPECT_NEAR(MeasurePitch(Slice(tone, 40000), kRate) / 440 / ratio, 1, 0.005)
                << ratio << ' ' << primed;
        }
    }
}

TEST(Stretch, SampleBySampleTakesABadSampleAsSilence) {
    const auto oneByOne = [](Samples samples) {
        Stretch shifter;
        shifter.SetParameter(Stretch::kRatio, 1.25f);
        shifter.Process(nullptr, nullptr, 0);
        for (float& sample : samples) shifter.ProcessOneSample(sample, sample);
        return samples;
    };
    Samples zeroed = Sine(60000, 440, kRate);
    zeroed[20000] = 0;
    const Samples cleanOut = oneByOne(zeroed);
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f}) {
        Samples spoilt = zeroed;
        spoilt[20000] = bad;
        EXPECT_EQ(MaxDifference(oneByOne(spoilt), cleanOut), 0) << bad;
    }
}

struct InterpolationProbe : Stretch {
    using Stretch::GetInterp;
};

// Without a quality the shifter interpolates cubically, through the samples and exactly along a line.
TEST(Stretch, InterpolatesALineExactlyAtQualityZero) {
    InterpolationProbe probe;
    probe.Resume();
    std::array<float, 33> line;  // GetInterp() may read 15 samples before the point and 17 after it
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = 2 * static_cast<float>(i) - 29;
    for (const float fraction : {0.0f, 0.25f, 0.5f, 0.8f})
        EXPECT_FLOAT_EQ(probe.GetInterp(fraction, &line[15]), 1 + 2 * fraction) << fraction;
}

TEST(Stretch, AutomaticModeFollowsTheRatio) {
    const struct {
        float ratio, segmentRateHz, overlapPercent;
    } cases[] = {{1, 48, 28.74f}, {0.5f, 58.54f, 33.96f}, {1.4f, 42.89f, 27}, {2, 61.18f, 30.61f}};
    Stretch shifter;
    shifter.SetParameter(Stretch::kAutomatic, 1);
    EXPECT_EQ(shifter.GetParameter(Stretch::kSegmentRateHz), 48);
    for (const auto& [ratio, segmentRateHz, overlapPercent] : cases) {
        shifter.SetParameter(Stretch::kRatio, ratio);
        EXPECT_NEAR(shifter.GetParameter(Stretch::kSegmentRateHz), segmentRateHz, 0.006) << ratio;
        EXPECT_NEAR(shifter.GetParameter(Stretch::kOverlapPercent), overlapPercent, 0.006) << ratio;
    }
}

TEST(Stretch, TheLatencyFollowsTheSegmentsUntilResumeFixesIt) {
    Stretch shifter;
    shifter.SetParameter(Stretch::kSegmentRateHz, 5);
    shifter.SetParameter(Stretch::kOverlapPercent, 50);
    shifter.Resume();
    shifter.SetParameter(Stretch::kSegmentRateHz, 500);
    shifter.SetParameter(Stretch::kOverlapPercent, 0);
    EXPECT_EQ(shifter.GetLatency(), 66120);
    shifter.Suspend();
    EXPECT_EQ(shifter.GetLatency(), 45900);
}

// Noise found again further on in the source: the lag that lines it up has a correlation of exactly 1, and
// any other far less. The search covers the lags above the shortest and below four fifths of the segment,
// and no others.
TEST(Stretch, FindsTheLagAtWhichTheSourceRepeatsTheReference) {
    const struct {
        int segment, lag;
        bool within;
    } cases[] = {{2200, 44, false},  {2200, 45, true},   {2200, 60, true},    {2200, 1100, true},
                 {2200, 1650, true}, {2200, 1759, true}, {2200, 1760, false}, {2200, 1980, false},
                 {500, 250, true},   {500, 375, true}};
    for (const auto& [segment, lag, within] : cases) {
        const Samples noise = Noise(static_cast<std::size_t>(2 * segment));
        MONOBUFFERRING source(8192);
        source.Append(noise.data(), 2 * segment);
        Samples reference(noise.begin() + lag, noise.end());
        reference.resize(noise.size());
        pitch::LagSearch search;
        const int found = search.Find(source, reference.data(), segment, 44);
        if (within)
            EXPECT_EQ(found, lag) << segment;
        else
            EXPECT_NE(found, lag) << segment;
    }
}

TEST(Stretch, UnusableValuesBecomeTheMidpoint) {
    for (const float ratio : {3.0f, std::nanf("")}) {
        Stretch shifter;
        shifter.SetParameter(Stretch::kRatio, ratio);
        EXPECT_EQ(shifter.GetParameter(Stretch::kRatio), 1.25f);
    }
}

TEST(Stretch, LongSegmentsLeaveNoGapOnceStarted) {
    const Samples out = Slice(Shifted(Constant(300000, 1), {2, 2, 5, 50}), 2 * kRate);
    EXPECT_GT(std::ranges::min(out), 0.9f);
}

}  // namespace
}  // namespace dsp::test
