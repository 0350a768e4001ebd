/*
 * Measures the equalisers mostly by their impulse responses: an impulse goes through, its level at
 * chosen frequencies is computed, and that is compared with the gain set, an analogue prototype or
 * the curve that the effect draws itself. Other tests compare samples directly, to show that
 * edits, copies, refused values and changes of format leave the right state behind. Equalisers
 * keep their filter history between calls, so a test that reuses one either lets the last impulse
 * die away first or tests that very history.
 */
#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/eq/detail/natural_spline.h>
#include <zerizizerid/eq/graphic.h>
#include <zerizizerid/eq/mastering_eq.h>
#include <zerizizerid/eq/match_eq_process.h>
#include <zerizizerid/eq/parametric.h>
#include <zerizizerid/eq/parametric_eq.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace dsp::test {
namespace {

constexpr int kRate = 44100;
// Long enough for the slowest responses to fade: a 30 Hz cut with a Q of 0.7 decays with a time
// constant of about 7.4 ms, and 16384 frames last 371 ms.
constexpr int kFrames = 16384;

TEST(ParametricEQ, MeasuresItsSettingsAndClearsHistoryOnlyOnAJump) {
    eq::ParametricEQ equaliser(kRate, {kivmediatypes::AudioChannelDescription::kCenter});
    // The signal is taken by value because it is filtered in place; the equaliser is captured by
    // reference, so its history carries over to the next run.
    const auto run = [&](Signal signal) {
        equaliser.ProcessInPlace(static_cast<unsigned>(signal.Frames()), signal.Pointers());
        return signal[0];
    };
    equaliser.SetFrequency(2, 1000);
    equaliser.SetGain(2, 9);
    EXPECT_NEAR(ResponseDb(run({Impulse(kFrames)}), 1000, kRate), 9, 0.01);
    for (const unsigned shape : {1, 2}) {
        equaliser.SetQ(2, 2);
        equaliser.SetBandShape(2, shape);
        // A negative Q has to be refused. The band keeps its Q of 2, which for these shapes is the
        // gain at the cutoff, 6.02 dB, whatever gain was set.
        equaliser.SetQ(2, -1);
        EXPECT_NEAR(ResponseDb(run({Impulse(kFrames)}), 1000, kRate), ToDb(2), 0.01);
    }
    equaliser.SetQ(2, 2);
    run({Noise(64)});
    // Going from 1000 to 1900 Hz keeps the history, so silence still brings out a tail. From 1900
    // to 3800 Hz, a full doubling, the history is cleared and silence comes out as exact zeros.
    equaliser.SetFrequency(2, 1900);
    EXPECT_GT(Peak(run({Silence(4)})), 0);
    equaliser.SetFrequency(2, 3800);
    EXPECT_EQ(Peak(run({Silence(4)})), 0);
    equaliser.SetSampleRate(48000);
    // Noise passes bit for bit after the change of rate, so neither the band's old shape nor its
    // history is in force any more.
    EXPECT_EQ(run({Noise(64)}), Noise(64));
}

// Its default bells have no gain, and pass the input untouched. Its cuts wait at 30 Hz and 10 kHz with a Q of
// 0.7, which is their gain at the cutoff.
TEST(ParametricEQ, PassesOverBellsWithoutGainAndWaitsWithItsCuts) {
    eq::ParametricEQ equaliser(kRate, {kivmediatypes::AudioChannelDescription::kCenter});
    Signal signal{Noise(4096, 0.5)};
    equaliser.ProcessInPlace(4096, signal.Pointers());
    EXPECT_EQ(signal[0], Noise(4096, 0.5));

    // A bell without gain is passed over, so that once raised it starts from rest, as in a fresh equaliser.
    equaliser.SetGain(2, 9);
    Signal next{Noise(4096, 0.5, 2)};
    equaliser.ProcessInPlace(4096, next.Pointers());
    eq::ParametricEQ fresh(kRate, {kivmediatypes::AudioChannelDescription::kCenter});
    fresh.SetGain(2, 9);
    Signal alone{Noise(4096, 0.5, 2)};
    fresh.ProcessInPlace(4096, alone.Pointers());
    EXPECT_EQ(next[0], alone[0]);

    equaliser.SetGain(2, 0);
    equaliser.SetBandEnable(0, true);
    equaliser.SetBandEnable(5, true);
    Signal impulse{Impulse(kFrames)};
    equaliser.ProcessInPlace(kFrames, impulse.Pointers());
    for (const double hz : {30, 10000}) EXPECT_NEAR(ResponseDb(impulse[0], hz, kRate), ToDb(0.7), 0.01) << hz;
}

/// The analogue high shelf A (A s² + d s + 1) / (s² + d s + A), with A = 10^(gain/20) and
/// d = √A √((A + 1/A)(1/slope − 1) + 2), at the frequency that the bilinear transform takes `hz` to. The low
/// shelf is its mirror image in frequency, s → 1/s.
double ShelfDb(bool high, double hz, double cornerHz, double gainDb, double slope) {
    const double a = std::pow(10, gainDb / 20);
    const double damping = std::sqrt(a) * std::sqrt((a + 1 / a) * (1 / slope - 1) + 2);
    const double ratio =
        std::tan(std::numbers::pi * hz / kRate) / std::tan(std::numbers::pi * cornerHz / kRate);
    // At the corner w is 1, top and bottom are equal, and a * a leaves the gain itself. Far up a
    // high shelf the quotient tends to a * a again, which gives twice the gain: 6 dB set, 6 dB at
    // the corner, 12 dB on the shelf.
    const double w = high ? ratio : 1 / ratio;
    const double top = std::pow(1 - a * w * w, 2) + std::pow(damping * w, 2);
    const double bottom = std::pow(a - w * w, 2) + std::pow(damping * w, 2);
    return 10 * std::log10(a * a * top / bottom);
}

TEST(MasteringEQ, ShelfReachesTwiceItsGainOnTheSlopeOfItsQAndHalfTheRateIsTransparent) {
    MasteringEQ::MasteringEQ equaliser(kRate, 1, {});
    equaliser.SetFrequency(0, 500);
    equaliser.SetGain(0, 6);
    equaliser.SetBandEnable(0, true);
    // A band at half the rate must do nothing, or its 12 dB would show in the levels measured
    // below.
    equaliser.SetFrequency(4, kRate / 2);
    equaliser.SetGain(4, 12);
    Signal signal{Impulse(kFrames)};
    equaliser.Process(kFrames, signal.Pointers(), signal.Pointers());
    EXPECT_NEAR(ResponseDb(signal[0], 0, kRate), 12, 0.01);
    EXPECT_NEAR(ResponseDb(signal[0], 500, kRate), 6, 0.01);
    equaliser.SetSampleRate(48000);
    EXPECT_EQ(equaliser.GetGain(0), 6);
    EXPECT_EQ(equaliser.GetGain(6), 0);

    // A shelf or a bell that moves to half the rate leaves no trace.
    for (const unsigned band : {0, 3}) {
        MasteringEQ::MasteringEQ moved(kRate, 1, {});
        moved.SetBandEnable(band, true);
        moved.SetFrequency(band, 3000);
        moved.SetGain(band, 6);
        moved.SetFrequency(band, kRate / 2);
        signal = {Noise(4096, 0.5)};
        moved.Process(4096, signal.Pointers(), signal.Pointers());
        EXPECT_LT(MaxDifference(signal[0], Noise(4096, 0.5)), 1e-6) << band;
    }

    // Q from 0.2 to 12 maps linearly onto shelf slopes from 0.1 to 1.
    const struct { float q, slope; } cases[] = {{0.2f, 0.1f}, {0.7f, 0.1381356f}, {6.1f, 0.55f}, {12, 1}};
    for (const auto& [q, slope] : cases) {
        for (const unsigned band : {0, 5}) {
            MasteringEQ::MasteringEQ shelf(kRate, 1, {});
            shelf.SetFrequency(band, 5000);
            shelf.SetGain(band, 6);
            shelf.SetQ(band, q);
            shelf.SetBandEnable(band, true);
            signal = {Impulse(kFrames)};
            shelf.Process(kFrames, signal.Pointers(), signal.Pointers());
            for (const double hz : {1250, 2500, 10000, 20000})
                EXPECT_NEAR(ResponseDb(signal[0], hz, kRate), ShelfDb(band == 5, hz, 5000, 6, slope), 0.01)
                    << band << ", " << q << ", " << hz;
        }
    }
}

TEST(MatchEQProcess, IsAPureDelay) {
    matcheq::MatchEQProcess process;
    process.InitAsSingleChannel(nullptr, 0);
    process.Resume();
    Samples samples = Noise(kFrames, 0.5);
    process.Process(samples.data(), samples.data(), kFrames);
    // The output is the input 2048 frames late. The comparison relies on Noise giving the same
    // opening frames whatever its length.
    EXPECT_LT(MaxDifference(Slice(samples, 2048), Noise(kFrames - 2048, 0.5)), 1e-5);
}

// Feeds the impulse through one sample at a time, in place. It does not reset the effect, so each
// call also plays out what the one before left inside.
Samples ImpulseOf(Graphic& graphic) {
    Samples samples = Impulse(kFrames);
    for (float& sample : samples) graphic.ProcessOneSample(&sample, &sample);
    return samples;
}

TEST(Graphic, BandsAddUpAndEditsLeaveNoTrace) {
    Graphic graphic;
    graphic.SetChannels(1);
    for (int band = 0; band < 10; ++band) graphic.SetParameter(4 + band, 12);
    graphic.Resume();
    const Samples boosted = ImpulseOf(graphic);
    for (const double hz : {10, 100, 1500, 15000}) EXPECT_NEAR(ResponseDb(boosted, hz, kRate), 12, 0.01);

    graphic.SetParameter(Graphic::kFlatten, 1);
    // Flat settings leave a pure delay of 7193 = 8192 - 1000 + 1 frames: a power of two, less the
    // half length, plus one. The latencies of the other lengths have the same form, such as 4096 -
    // 500 + 1 = 3597.
    EXPECT_LT(MaxDifference(ImpulseOf(graphic), Impulse(kFrames, 7193)), 1e-6);
    // Ten bands are in use, from parameter 4 to 13, so 14 belongs to none of them and must not be
    // heard. Parameter 9 is the sixth band, at 31.25 * 2^5 = 1000 Hz.
    graphic.SetParameter(14, 12);
    graphic.SetParameter(9, 1);
    const Samples edited = ImpulseOf(graphic);
    EXPECT_NEAR(ResponseDb(edited, 1000, kRate), 1, 0.01);
    Graphic fresh = graphic;
    EXPECT_LT(MaxDifference(ImpulseOf(fresh), edited), 1e-6);

    graphic.SetParameter(Graphic::kHalfLength, 500);
    // A new length silences the effect until UpdateImpulses has built the responses for it.
    EXPECT_EQ(Peak(ImpulseOf(graphic)), 0);
    graphic.UpdateImpulses();
    EXPECT_EQ(graphic.GetLatency(), 3597);
}

TEST(Graphic, LoneLowBandsFallShortAtTheDefaultLength) {
    int band = 0;
    // With 1999 taps the design resolves steps of about 44100 / 1999 = 22 Hz, close to the width
    // of the lowest bands, so the window smears their peaks into the flat neighbourhood. By 1000
    // Hz the loss is down to 0.02 dB.
    for (const double wantDb : {9.82, 8.84, 10.87, 11.70, 11.92, 11.98}) {
        Graphic graphic;
        graphic.SetChannels(1);
        graphic.SetParameter(Graphic::kFirstBandGain + band, 12);
        graphic.Resume();
        EXPECT_NEAR(ResponseDb(ImpulseOf(graphic), 31.25 * (1 << band), kRate), wantDb, 0.01) << band;
        ++band;
    }
}

TEST(Graphic, FinerBandsAreRaisedCosinesBetweenTheirNeighbours) {
    for (const int perOctave : {2, 3}) {
        Graphic graphic;
        graphic.SetChannels(1);
        graphic.SetParameter(Graphic::kBandCount, static_cast<float>(perOctave - 1));
        // With `perOctave` bands to the octave, band 8 * perOctave lies eight octaves above 31.25
        // Hz, at 8000 Hz.
        graphic.SetParameter(Graphic::kFirstBandGain + 8 * perOctave, 6);
        graphic.Resume();
        const Samples impulse = ImpulseOf(graphic);
        // The share at a distance d in bands is (1 + cos(pi * d)) / 2, so a third of a band away
        // leaves 0.75. It blends amplitudes, not decibels: halfway, a 6 dB band gives 1 + 0.5 *
        // 0.995 = 1.498, or 3.5 dB instead of 3.
        const std::pair<double, double> shares[] = {{-1, 0}, {-1. / 3, 0.75}, {0, 1}, {0.5, 0.5}, {1, 0}};
        for (const auto& [bandsAway, share] : shares) {
            EXPECT_NEAR(ResponseDb(impulse, 8000 * std::exp2(bandsAway / perOctave), kRate),
                        ToDb(1 + share * (std::pow(10, 0.3) - 1)), 0.01);
        }
    }
}

TEST(Graphic, KeepsParametersAndPresetsInBounds) {
    Graphic graphic;
    graphic.SetParameter(4, 20);
    graphic.SetParameter(Graphic::kRange, 20);
    EXPECT_FLOAT_EQ(graphic.GetParameter(4), 9.99f);
    // The 35 floats take 140 bytes, although 200 are announced: SetChunk must read and report no
    // more than its parameters need. NaN in them has to end up as values within bounds.
    Samples chunk(35, NAN);
    EXPECT_EQ(graphic.SetChunk(chunk.data(), 200, false), 140);
    EXPECT_EQ(graphic.GetParameter(4), 0);
    EXPECT_EQ(graphic.GetLatency(), 65536 - 4101 + 1);
}

// Band gains stay inside half the range, 48 dB unless set, short of its edge by 0.01 dB; a narrower range
// pulls in those of every band beyond it, and only those.
TEST(Graphic, HoldsEveryBandInsideHalfItsRange) {
    Graphic graphic;
    graphic.SetParameter(Graphic::kBandCount, 2);
    graphic.SetParameter(Graphic::kFirstBandGain, 30);
    graphic.SetParameter(Graphic::kFirstBandGain + 1, -23);
    graphic.SetParameter(Graphic::kFirstBandGain + 2, 10);
    // A band count of 2 means three bands to the octave; ten octaves of them end at offset 29.
    graphic.SetParameter(Graphic::kFirstBandGain + 29, 20);
    EXPECT_FLOAT_EQ(graphic.GetParameter(Graphic::kFirstBandGain), 23.99f);
    EXPECT_EQ(graphic.GetParameter(Graphic::kFirstBandGain + 1), -23);
    graphic.SetParameter(Graphic::kRange, 24);
    EXPECT_FLOAT_EQ(graphic.GetParameter(Graphic::kFirstBandGain), 11.99f);
    EXPECT_FLOAT_EQ(graphic.GetParameter(Graphic::kFirstBandGain + 1), -11.99f);
    EXPECT_EQ(graphic.GetParameter(Graphic::kFirstBandGain + 2), 10);
    EXPECT_FLOAT_EQ(graphic.GetParameter(Graphic::kFirstBandGain + 29), 11.99f);
}

// At 96 kHz the top band's raised cosine has fallen to nothing by 32 kHz, but its upper edge lies beyond half
// the rate, so the band holds the design's bin there. That bin of a 4096-point design, under the four-term
// Blackman-Harris window of the 1999 taps, passes the mean of the window times 1999 / 4096 at half the rate.
TEST(Graphic, TheTopBandHoldsTheBinAtHalfTheRate) {
    Graphic graphic;
    graphic.SetChannels(1);
    graphic.SetSampleRate(96000);
    graphic.SetParameter(Graphic::kFirstBandGain + 9, 12);
    graphic.Resume();
    const Samples impulse = ImpulseOf(graphic);
    double windowSum = 0;
    for (int tap = -999; tap <= 999; ++tap) {
        // The angle runs from pi at the centre tap, where the four terms add up to 1, to 2 pi at
        // either end, where they almost cancel.
        const double angle = std::numbers::pi * (999 + std::abs(tap)) / 999;
        windowSum += 0.35875 - 0.48829 * std::cos(angle) + 0.14128 * std::cos(2 * angle) -
                     0.01168 * std::cos(3 * angle);
    }
    double atHalf = 0;
    // Summing with alternating signs gives the response at half the rate. An odd delay turns its
    // sign, hence the absolute value below.
    for (std::size_t n = 0; n < impulse.size(); ++n) atHalf += n % 2 ? -impulse[n] : impulse[n];
    // The window sums to about 716.8, which over 4096 is 0.175. The boost of 12 dB adds 2.981 in
    // amplitude, so the expected value is near 1.522.
    EXPECT_NEAR(std::abs(atHalf), 1 + (std::pow(10, 12 / 20.0) - 1) * windowSum / 4096, 1e-4);
}

TEST(NaturalSpline, MatchesTheClosedForm) {
    const double x[] = {0, 1, 2, 3}, y[] = {0, 1, 1, 0};
    // Natural ends have no curvature, and by symmetry both inner points share one value M with 5M
    // = -6, so M = -1.2. Midway the spline lies 2 * 1.2 / 16 = 0.15 above the chord at 1.
    const auto curvatures = detail::SplineCurvatures(x, y);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(detail::EvaluateSpline(x, y, curvatures, x[i]), y[i], 1e-12);
    EXPECT_NEAR(detail::EvaluateSpline(x, y, curvatures, 1.5), 1.15, 1e-12);
}

TEST(Parametric, MeasuresWhatItDraws) {
    for (const float variant : {0.0f, 1.0f}) {
        Parametric effect;
        for (const int index : {26, 27, 28}) effect.SetParameter(index, variant);
        for (const int index : {1, 3, 10, 18, 24}) effect.SetParameter(index, index % 3 ? 5 : -4);
        const float drawnBeforeResume = effect.ComputeFilterResponse(60);
        effect.SetParameter(Parametric::kHighPassOn, 1);
        effect.SetParameter(Parametric::kHighPassFrequency, 100);
        // The ratio fits a fourth-order Butterworth high-pass: 0.6^4 = 0.1296, divided by sqrt(1 +
        // 0.1296^2), is 0.1285. It also shows that the curve follows the settings before Resume.
        EXPECT_NEAR(effect.ComputeFilterResponse(60) / drawnBeforeResume, 0.1285, 1e-3);
        effect.Resume();
        Samples samples = Impulse(kFrames);
        effect.Process(samples.data(), samples.data(), kFrames);
        for (const float hz : {60, 100, 3200, 19000})
            EXPECT_NEAR(ResponseDb(samples, hz, kRate), ToDb(effect.ComputeFilterResponse(hz)) - 4, 0.05);
    }
}

Samples ImpulseOf(Parametric& effect);

// A bell peaks at its own frequency with its own gain, however slight, up to just below half the rate, and
// two bells on one frequency add their gains; the drawn response says the same. The bells start two octaves
// apart from 50 Hz.
TEST(Parametric, EachBellPeaksAtItsFrequencyWithItsGain) {
    const struct {
        // The gain of 0.005 dB is five times the tolerance, so a bell skipped as too slight would
        // fail. The last case stacks two bells to 48 dB.
        float hz, gainDb, secondGainDb;
    } cases[] = {{1000, 12, 0}, {1000, 0.005f, 0}, {21000, 12, 0}, {2000, 24, 24}};
    for (const auto& c : cases) {
        Parametric effect;
        for (int band = 0; band < Parametric::kBands; ++band)
            EXPECT_EQ(effect.GetParameter(Parametric::kBandFrequency + band * Parametric::kBandStride),
                      50 * std::pow(4, band));
        const auto set = [&](int band, int index, float value) {
            effect.SetParameter(index + band * Parametric::kBandStride, value);
        };
        set(1, Parametric::kBandFrequency, c.hz);
        set(1, Parametric::kBandGain, c.gainDb);
        set(2, Parametric::kBandFrequency, c.hz);
        set(2, Parametric::kBandGain, c.secondGainDb);
        effect.Resume();
        const double wantDb = c.gainDb + c.secondGainDb;
        EXPECT_NEAR(ResponseDb(ImpulseOf(effect), c.hz, kRate), wantDb, 1e-3) << c.hz << " " << c.gainDb;
        EXPECT_NEAR(ToDb(effect.ComputeFilterResponse(c.hz)), wantDb, 1e-3) << c.hz << " " << c.gainDb;
    }
}

Samples ImpulseOf(Parametric& effect) {
    Samples samples = Impulse(kFrames);
    effect.Process(samples.data(), samples.data(), kFrames);
    return samples;
}

TEST(Parametric, HighCutIsAWarpedButterworthDrawnAsAnAnalogOne) {
    // The bilinear transform bends the frequency axis, so the filter loses at 15 kHz what its
    // analogue model loses at 2.11 times the cutoff, not 1.5 times. For order 1 that is 7.36 dB
    // measured against 5.12 dB drawn. At the cutoff both give 3.01 dB for each order.
    const auto warp = [](double hz) { return std::tan(std::numbers::pi * hz / kRate); };
    Parametric effect;
    effect.SetParameter(Parametric::kLowPassOn, 1);
    effect.SetParameter(Parametric::kLowPassFrequency, 10000);
    for (int order = 1; order <= 8; ++order) {
        effect.SetParameter(Parametric::kLowPassOrder, static_cast<float>(order));
        const Samples impulse = ImpulseOf(effect);
        const auto lossDb = [&](double ratio) { return ToDb(std::hypot(1, std::pow(ratio, order))); };
        for (const float hz : {1000, 10000, 15000}) {
            EXPECT_NEAR(ResponseDb(impulse, hz, kRate), -lossDb(warp(hz) / warp(10000)), 0.01) << order;
            EXPECT_NEAR(ToDb(effect.ComputeFilterResponse(hz)), -lossDb(hz / 10000), 0.01) << order;
        }
    }
}

TEST(Parametric, StaysStableWithEverythingAtHalfTheRate) {
    for (const float variant : {0.0f, 1.0f}) {
        Parametric effect;
        // 20000 Hz is set while the rate still permits it; at 32 kHz it lies beyond half the rate,
        // 16 kHz.
        effect.SetParameter(20, 20000);
        effect.SetSampleRate(32000);
        for (const int index : {3, 22}) effect.SetParameter(index, 6);
        for (const int index : {27, 28}) effect.SetParameter(index, variant);
        effect.SetParameter(Parametric::kLowPassOn, 1);
        effect.Resume();
        const Samples impulse = ImpulseOf(effect);
        EXPECT_NEAR(ResponseDb(impulse, 1000, 32000), ToDb(effect.ComputeFilterResponse(1000)), 0.01);
        // A pole on or outside the unit circle would keep ringing, so the end of the response has
        // to be practically silent.
        EXPECT_LT(Peak(Slice(impulse, kFrames - 100)), 1e-5);
    }
}

TEST(Parametric, ShelfKeepsItsSettingWhenItsOrderChanges) {
    Parametric effect;
    effect.SetParameter(Parametric::kLowShelfFrequency, 500);
    effect.SetParameter(Parametric::kLowShelfGain, 6);
    effect.Resume();
    effect.SetParameter(Parametric::kLowShelfSecondOrder, 1);
    // Runs the effect after the change of order and before the copy, so both start from a faded
    // history and a difference can only come from what the copy holds.
    ImpulseOf(effect);
    Parametric fresh = effect;
    EXPECT_LT(MaxDifference(ImpulseOf(effect), ImpulseOf(fresh)), 1e-6);
}

// The shelves and bells are stages of the equaliser's own, and its boosts may take its signal beyond 2^20 on
// the way through them: they filter it as it is, so a tone 2^13 times as loud comes out exactly as much
// louder. A bad sample from the host is silence, exactly.
TEST(Parametric, ItsSectionsTakeItsOwnLoudSignalAsItIsAndABadSampleAsSilence) {
    const auto run = [](Samples samples, bool oneByOne) {
        Parametric effect;
        for (const int band : {1, 2}) {
            effect.SetParameter(Parametric::kBandFrequency + band * Parametric::kBandStride, 1000);
            effect.SetParameter(Parametric::kBandGain + band * Parametric::kBandStride, 24);
        }
        effect.Resume();
        if (oneByOne) {
            for (float& sample : samples) effect.ProcessOneSample(&sample, &sample);
        } else {
            effect.Process(samples.data(), samples.data(), static_cast<int>(samples.size()));
        }
        return samples;
    };
    // The factor is 2^17, so the tone enters below 2^20, and a single bell of 24 dB, nearly 16
    // times, takes it beyond. Scaling by a power of two changes only the exponents of the floats,
    // which is why the results can be compared exactly.
    constexpr double kLouder = 1 << 17;
    const Samples tone = Sine(4096, 1000, kRate);
    Samples zero = Noise(4096, 0.5);
    // The reference has a true zero where the spoilt signals have their bad sample, so the output
    // must match from there on as well, with nothing left in the filters.
    zero[1000] = 0;
    for (const bool oneByOne : {false, true}) {
        SCOPED_TRACE(oneByOne ? "one sample at a time" : "in a block");
        EXPECT_EQ(run(Scaled(tone, kLouder), oneByOne), Scaled(run(tone, oneByOne), kLouder));
        const Samples want = run(zero, oneByOne);
        for (const float bad : {std::numeric_limits<float>::quiet_NaN(),
                                -std::numeric_limits<float>::infinity(), std::nextafter(1048576.0f, 2e6f)}) {
            Samples spoilt = zero;
            spoilt[1000] = bad;
            EXPECT_EQ(run(spoilt, oneByOne), want) << bad;
        }
    }
}

TEST(Parametric, WithoutChannelsTouchesNoSampleButStillDrawsItsSettings) {
    Parametric effect;
    effect.SetParameter(Parametric::kHighPassOn, 1);
    effect.SetParameter(Parametric::kHighPassFrequency, 100);
    effect.SetParameter(Parametric::kBandGain + Parametric::kBandStride, 12);
    effect.Resume();
    const float drawn = effect.ComputeFilterResponse(1000);
    for (const int none : {0, -1}) {
        // A count of 0 or below leaves the samples untouched, yet the settings must survive, since
        // the curve is drawn from them and one channel has to work again afterwards.
        effect.SetChannels(none);
        effect.Resume();
        Samples block = Impulse(64);
        effect.Process(block.data(), block.data(), 64);
        float frame = 1;
        effect.ProcessOneSample(&frame, &frame);
        EXPECT_EQ(block, Impulse(64)) << none;
        EXPECT_EQ(frame, 1) << none;
        EXPECT_EQ(effect.ComputeFilterResponse(1000), drawn) << none;
    }
    effect.SetChannels(1);
    effect.Resume();
    EXPECT_NE(ImpulseOf(effect), Impulse(kFrames));
}

TEST(Parametric, CouplesItsParameters) {
    Parametric effect;
    effect.SetParameter(4, 1000);
    // Parameter 32 is the bandwidth, frequency over Q. Once the Q is no longer kept, the 500 Hz
    // stay fixed instead, and at 2000 Hz the Q in parameter 5 becomes 2000 / 500 = 4.
    EXPECT_EQ(effect.GetParameter(32), 500);
    effect.SetParameter(Parametric::kKeepQ, 0);
    effect.SetParameter(4, 2000);
    EXPECT_EQ(effect.GetParameter(5), 4);
    effect.SetParameter(Parametric::kSampleRate, 0);
    effect.SetParameter(Parametric::kSampleRate, 96000);
    EXPECT_NEAR(effect.GetParameter(8), 412, 0.1);
    EXPECT_EQ(effect.GetParameter(20), 22050);
    effect.SetSampleRate(32000);
    // At 32 kHz parameter 2 comes to rest at half the rate.
    EXPECT_EQ(effect.GetParameter(2), 16000);
}

}  // namespace
}  // namespace dsp::test
