/*
 * Feeds synthetic noise and tones through the stereo phase corrector and judges it mostly by its
 * output. Make builds an effect, Corrected runs a signal through it, and Lag reads the offset left
 * between two channels to a fraction of a sample. An effect keeps its state from one Corrected
 * call to the next, which the tests on seeding and copying rely on. Expected signals include the
 * latency, 2052 frames at 44100 Hz and 2232 at 48000 Hz. One test bypasses the effect and hands a
 * constructed frame pair to the cross-spectrum.
 */
#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>
#include <zerizizerid/phase/auto_phase_correction.h>

#include <limits>
#include <numbers>

namespace dsp::test {
namespace {

using Effect = AutoPhaseCorrection;
using std::numbers::pi;

// The first 24576 frames, about 0.56 s at 44100 Hz, give the tracking time to settle; alignment is
// then measured on the last kTail.
constexpr std::size_t kFrames = 32768;
constexpr std::size_t kTail = 8192;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

Effect Make(std::initializer_list<std::pair<int, float>> settings, int rate = 44100) {
    Effect effect;
    for (const auto& [index, value] : settings) effect.SetParameter(index, value);
    effect.SetSampleRate(rate);
    return effect;
}

Signal Corrected(Effect& effect, const Signal& input) {
    return RunInBlocks(input, 500,
                       [&](float** in, float** out, int n) { effect.ProcessReplacing(in, out, n); });
}

std::vector<Complex> SpectrumOf(const Samples& samples) {
    return ReferenceFft({samples.begin(), samples.end()});
}

/// Delays around the end, by any fraction.
Samples Rotated(const Samples& samples, double delay) {
    auto bins = SpectrumOf(samples);
    // A double, so that k - size goes negative for the upper half of the bins instead of wrapping:
    // of 32768 bins, bin 32767 turns as frequency -1. That keeps the spectrum mirrored and the
    // result real.
    const double size = bins.size();
    for (std::size_t k = 0; k < bins.size(); ++k)
        bins[k] *= std::polar(1.0, -2 * pi * delay * (k < size / 2 ? k : k - size) / size);
    Samples rotated;
    // The middle bin has no mirror partner, so a fractional delay gives it an imaginary part,
    // which is dropped here.
    for (const Complex& value : ReferenceInverseFft(bins))
        rotated.push_back(static_cast<float>(value.real()));
    return rotated;
}

/// How far `b` lags `a` at their ends: the whole samples, plus the slope of the cross-spectrum that is left.
double Lag(const Samples& a, const Samples& b) {
    const int whole = MeasureDelay(Slice(a, kFrames - kTail), Slice(b, kFrames - kTail));
    // Starting 200 samples before the tail leaves room to move the second window on by `whole`: at
    // 20 it ends at 24376 + 20 + 8192 = 32588, still within kFrames. This holds for lags up to
    // 200.
    const std::size_t first = kFrames - kTail - 200;
    const auto early = SpectrumOf(Faded(Slice(a, first, kTail), kTail / 2));
    const auto late = SpectrumOf(Faded(Slice(b, first + whole, kTail), kTail / 2));
    double moment = 0;
    double norm = 0;
    for (std::size_t k = 1; k < kTail * 0.4; ++k) {
        // If b lags by d, its bins are turned by -d * radians, so the conjugate makes the phase of
        // the product +d * radians. With the whole samples gone, a rest of half a sample reaches
        // at most 0.4 pi, well short of where arg wraps.
        const Complex cross = early[k] * std::conj(late[k]);
        const double radians = 2 * pi * k / kTail;
        // A least-squares line through the origin, weighted by magnitude so that weak bins with
        // unreliable phase count little.
        moment += std::abs(cross) * std::arg(cross) * radians;
        norm += std::abs(cross) * radians * radians;
    }
    return whole + moment / norm;
}

TEST(AutoPhaseCorrection, IsAPlainDelayWithEverythingOff) {
    const Signal input = NoiseSignal(2, 20000);
    for (const auto& [rate, latency] : {std::pair{44100, 2052}, {48000, 2232}}) {
        Effect effect = Make({{Effect::kAutoAlign, 0}}, rate);
        // The latency reads 0 until audio has been processed, hence the check on both sides of the
        // run.
        EXPECT_EQ(effect.GetLatency(), 0);
        EXPECT_EQ(Corrected(effect, input), (Signal{Delayed(input[0], latency), Delayed(input[1], latency)}));
        EXPECT_EQ(effect.GetLatency(), latency);
    }
}

// Offsets up to 256 / 9.1 = 28 samples are followed (the larger, the more slowly), in a quiet pair too.
TEST(AutoPhaseCorrection, AlignsByMovingTheChannelsOfItsMode) {
    // A positive offset means that the second channel lags. Mode 1 leaves the first channel in
    // place, mode 3 moves it the whole way (-3 is 3 samples earlier), and mode 2 splits the
    // distance: at 20, the first goes 10 later and the second 10 earlier.
    const struct {
        double offset;
        float mode;
        double firstMoves;
        double level = 0.5;
    } cases[] = {{0.3, 2, 0.15}, {2.5, 1, 0}, {-3, 3, -3}, {20, 2, 10}, {22, 1, 0}, {2.5, 1, 0, 0.002}};
    for (const auto& c : cases) {
        const Samples noise = Noise(kFrames, c.level);
        Effect effect = Make({{Effect::kCorrectionMode, c.mode}});
        const Signal out = Corrected(effect, {noise, Rotated(noise, c.offset)});
        EXPECT_NEAR(Lag(out[0], out[1]), 0, 0.02) << c.offset;
        EXPECT_NEAR(Lag(Delayed(noise, 2052), out[0]), c.firstMoves, 0.02) << c.offset;
    }
}

// Channels that share only half their sound: each also carries noise of its own, as loud as the shared part.
// The largest sizes still follow offsets of two thirds of their reach (size / 9.1) within three seconds.
TEST(AutoPhaseCorrection, FollowsLargeOffsetsBetweenChannelsThatShareHalfTheirSound) {
    constexpr std::size_t kLong = 131072, kMost = 300;
    const Samples shared = Noise(kLong + 2 * kMost, 0.5);
    for (const auto& [size, offset] : {std::pair{4096.0f, 300}, {2048.0f, -150}}) {
        // The second channel starts `offset` samples earlier in the shared noise and so lags by
        // that much. The margin of kMost at both ends keeps the slices inside: they start at 0 for
        // 300 and at 450 for -150.
        const Signal input{Mixed(Slice(shared, kMost, kLong), Noise(kLong, 0.5, 2)),
                           Mixed(Slice(shared, kMost - offset, kLong), Noise(kLong, 0.5, 3))};
        Effect effect = Make({{Effect::kAnalysisSize, size}});
        const Signal out = Corrected(effect, input);
        EXPECT_EQ(MeasureDelay(Slice(input[0], kLong - kTail), Slice(input[1], kLong - kTail)), offset);
        EXPECT_NEAR(MeasureDelay(Slice(out[0], kLong - kTail), Slice(out[1], kLong - kTail)), 0, 6) << size;
    }
}

// A fractional delay is an all-pass but for the top few percent of the band.
TEST(AutoPhaseCorrection, DelaysByAFractionAcrossTheBand) {
    // 11.34 us is 0.5 samples at 44100 Hz, midway between two samples.
    Effect effect =
        Make({{Effect::kAutoAlign, 0}, {Effect::kManualDelays, 1}, {Effect::kFirstDelayUs, 11.34f}});
    for (const double share : {0.5, 0.7, 0.8, 0.85, 0.9}) {
        const Samples tone = Sine(20000, share * 22050, 44100, 0.5);
        const Signal out = Corrected(effect, {tone, tone});
        EXPECT_NEAR(ToDb(Rms(Slice(out[0], 10000, 8000)) / Rms(Slice(tone, 2000, 8000))), 0, 0.1) << share;
    }
}

// The correction outlasts a pause: once the sound comes back, the pair is aligned at once.
TEST(AutoPhaseCorrection, KeepsTheAlignmentAcrossAPause) {
    const Samples noise = Noise(kFrames, 0.5), pause(4410);
    const Samples late = Slice(Delayed(noise, 10), 0, kFrames);
    Effect effect = Make({});
    const Signal out =
        Corrected(effect, {Concatenated({noise, pause, noise}), Concatenated({late, pause, late})});
    // The first output frame of the returning sound: 32768 + 4410 + 2052 = 39230.
    const std::size_t back = kFrames + pause.size() + 2052;
    EXPECT_LT(Rms(Difference(Slice(out[0], back, 2000), Slice(out[1], back, 2000))), 0.01 * Rms(noise));
}

TEST(AutoPhaseCorrection, EvensOutTheLevels) {
    const Samples noise = Noise(kFrames, 0.25);
    Effect effect = Make({{Effect::kAutoAlign, 0}, {Effect::kAutoBalance, 1}});
    // Levels of 1 and 2 meet at their root mean square, sqrt((1 + 4) / 2) = 1.58114, so one
    // channel is raised and the other lowered.
    const Samples want = Slice(Scaled(Delayed(noise, 2052), 1.58114), kFrames - kTail);
    for (const Samples& channel : Corrected(effect, {noise, Scaled(noise, 2)}))
        EXPECT_LT(MaxDifference(Slice(channel, kFrames - kTail), want), 1e-4);
}

TEST(CrossSpectrum, BinsThatAreEmptyInBothChannelsLeaveTheBalanceAlone) {
    const auto window = [](int k) {
        const double angle = 2 * pi * k / 255;
        return 0.35875 - 0.48829 * std::cos(angle) + 0.14128 * std::cos(2 * angle) -
               0.01168 * std::cos(3 * angle);
    };
    // Once windowed, these are equal impulses half a frame apart, which cancel in every odd bin.
    phase::FramePair frames;
    for (const int c : {0, 1}) {
        frames[c].assign(256, 0.0);
        // Each impulse carries the window value of the other's position; by symmetry window(63)
        // equals window(192). Windowing then makes both (c + 1) * window(63) * window(64).
        frames[c][64] = (c + 1) * window(255 - 192);
        frames[c][192] = (c + 1) * window(64);
    }
    phase::CrossSpectrum spectrum;
    spectrum.Init(256);
    ASSERT_EQ(spectrum.Measure(frames, {0, 0}), phase::CrossSpectrum::Outcome::kMeasured);
    // Rounding leaves a trace in the odd bins, so bin 1 is tiny but not zero, which is the case
    // under test.
    EXPECT_GT(spectrum.Magnitudes()[1], 0);
    EXPECT_LE(spectrum.Magnitudes()[1], 1e-15);
    EXPECT_NEAR(spectrum.Balance(), 50, 1e-9);
}

TEST(AutoPhaseCorrection, ManualDelaysFollowTheRateAndSeedTheTracking) {
    const Samples noise = Noise(kFrames, 0.5);
    Effect effect = Make({{Effect::kAutoAlign, 0},
                          {Effect::kManualDelays, 1},
                          {Effect::kFirstDelayUs, 100},
                          {Effect::kSecondDelayUs, -25}},
                         48000);
    const Signal out = Corrected(effect, {noise, noise});
    // 100 us at 48000 Hz is 4.8 samples, and -25 us is -1.2; the latency leaves room for the
    // negative one.
    EXPECT_NEAR(Lag(Delayed(noise, 2232), out[0]), 4.8, 0.002);
    EXPECT_NEAR(Lag(Delayed(noise, 2232), out[1]), -1.2, 0.002);

    effect.SetParameter(Effect::kAutoAlign, 1);
    effect.Resume();
    // The manual delays differ by 4.8 + 1.2 = 6 samples, exactly this pair's offset, so a tracker
    // that starts from them is aligned from the first 500 frames on.
    const Signal seeded = Corrected(effect, {noise, Delayed(noise, 6)});
    EXPECT_LT(MaxDifference(Slice(seeded[0], 2232, 500), Slice(seeded[1], 2232, 500)), 0.02);
}

TEST(AutoPhaseCorrection, RoundsItsParameters) {
    // Index 4 goes to a power of two, with the midpoint 192 going down; index 5 goes to a whole
    // number, and 8 and 9 to two decimals. NaN gives a fixed value for each index, and unknown
    // indices read back 0.
    const struct {
        int index;
        float given, stored;
    } cases[] = {{4, 100, 128},
                 {4, 192, 128},
                 {4, 193, 256},
                 {4, 3000, 2048},
                 {4, kInfinity, 4096},
                 {4, kNan, 256},
                 {5, 2.5f, 3},
                 {5, 1.49f, 1},
                 {5, kNan, 2},
                 {0, 0.49f, 0},
                 {0, 0.5f, 1},
                 {8, 12.345f, 12.35f},
                 {9, -3.216f, -3.22f},
                 {8, kNan, 0},
                 {6, 9, 9},
                 {13, 1, 0},
                 {-1, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Make({{c.index, c.given}}).GetParameter(c.index), c.stored) << c.given;
}

TEST(AutoPhaseCorrection, StaysInBoundsWithWildSettings) {
    const Signal input = NoiseSignal(2, 3000);
    for (const float wild : {-kInfinity, 0.0f, 1e30f, kNan}) {
        for (const int rate : {0, 384000}) {
            Effect effect = Make({{Effect::kManualDelays, 1},
                                  {Effect::kIntervalMs, wild},
                                  {Effect::kTrackingSpeed, wild},
                                  {Effect::kFirstDelayUs, wild},
                                  {Effect::kSecondDelayUs, -wild}},
                                 rate);
            // Switching off, on and off again on one effect carries the state of each mode into
            // the next.
            for (const float automatic : {0.0f, 1.0f, 0.0f}) {
                effect.SetParameter(Effect::kAutoAlign, automatic);
                EXPECT_TRUE(AllFinite(Corrected(effect, input)));
            }
        }
    }
}

TEST(AutoPhaseCorrection, RecoversFromNanAndCopiesItsState) {
    const Samples noise = Noise(kFrames, 0.5);
    Signal input{noise, Delayed(noise, 2)};
    input[0][3000] = kNan;
    input[1][5000] = kInfinity;
    Effect effect = Make({});
    const Signal out = Corrected(effect, input);
    EXPECT_NEAR(Lag(out[0], out[1]), 0, 0.02);

    Effect assigned;
    // Both copies must be taken before `effect` runs on, since Corrected advances its state.
    assigned = effect;
    Effect copy(effect);
    const Signal more = NoiseSignal(2, 4000);
    const Signal want = Corrected(effect, more);
    EXPECT_EQ(Corrected(copy, more), want);
    EXPECT_EQ(Corrected(assigned, more), want);
}

TEST(AutoPhaseCorrection, ProcessesNothingWhileToldOfFewerThanTwoChannels) {
    const Signal input = NoiseSignal(2, 4000);
    Effect fresh = Make({});
    const Signal want = Corrected(fresh, input);
    Effect effect = Make({});
    for (const int channels : {1, 0, -1}) {
        effect.SetChannels(channels);
        // Null buffers show that no channel pointer is followed at these counts.
        effect.ProcessReplacing(nullptr, nullptr, 512);
    }
    for (const int rate : {0, -1, 768001}) effect.SetSampleRate(rate);
    effect.SetChannels(2);
    EXPECT_EQ(Corrected(effect, input), want);
}

}  // namespace
}  // namespace dsp::test
