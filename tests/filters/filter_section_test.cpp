/*
 * Checks equaliser sections of several shapes, in single and double precision, and fDeskFilter,
 * which switches between them. A section moves to new settings along a ramp, so most tests first
 * finish it, with TerminateRamp or by feeding silence, before taking an impulse response and
 * reading gains from it. Others look at the ramp itself, at stability close to and beyond half the
 * rate, and at what copying carries over. Filtering advances both the ramp and the history of a
 * section, so the order of calls within a test matters.
 */
#include <zerizizerid/filters/filter_section_kinds.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/filters/desk_filter.h>

#include <cmath>

namespace dsp::test {
namespace {

constexpr float kRate = 48000;

// Filters a copy of the samples, but the section itself moves on: a second call continues from the
// history and ramp position of the first.
template <typename Section>
Samples Filtered(Section& section, Samples samples) {
    section.processInplace(samples.data(), static_cast<int>(samples.size()));
    return samples;
}

// Jumps to the target at once. Without that, an impulse response would mix the coefficients of
// many ramp steps.
void Settle(FilterSection& section, float hz, float gainDb, float q) {
    section.Setup(kRate, hz, gainDb, q, 0, 0);
    section.TerminateRamp();
}

template <typename Section>
Samples ImpulseResponse(float hz, float gainDb, float q) {
    Section section;
    Settle(section, hz, gainDb, q);
    return Filtered(section, Impulse(4096));
}

// Expected gains in decibels, not factors.
struct Gains {
    double atDc, atFrequency, atNyquist;
};

template <typename Section>
void ExpectGainsOf(float hz, float gainDb, const Gains& want) {
    for (const bool stateVariable : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << hz << " Hz, " << gainDb << " dB, state variable " << stateVariable);
        Section section;
        section.setStateVariable(stateVariable);
        section.Setup(kRate, hz, gainDb, 2, 0, 0);
        // Runs out the default ramp of 1323 samples. Silence leaves the history at zero, so the
        // impulse that follows starts from rest.
        Filtered(section, Silence(1323));
        const Samples response = Filtered(section, Impulse(4096));
        for (const auto& [at, wantDb] :
             {std::pair{0.0f, want.atDc}, {hz, want.atFrequency}, {kRate / 2, want.atNyquist}}) {
            EXPECT_NEAR(ResponseDb(response, at, kRate), wantDb, 0.01);
            // The second argument is an amplitude that the response multiplies, so dividing by the
            // same 2 leaves the bare gain.
            EXPECT_NEAR(ToDb(section.computeResponse(at, 2) / 2), wantDb, 0.01);
        }
    }
}

template <SectionShape kShape>
void ExpectGains(float hz, float gainDb, const Gains& want) {
    ExpectGainsOf<FilterSectionKind<float, kShape>>(hz, gainDb, want);
    ExpectGainsOf<FilterSectionKind<double, kShape>>(hz, gainDb, want);
}

TEST(FilterSection, EveryKindMeetsItsGainsInBothForms) {
    using enum SectionShape;
    // At its corner a 12 dB first-order shelf is 3 dB short of its gain, a second-order one 3.0103
    // dB short (8.9897). Gains of 3 and -5 dB are at half their decibels there in both orders.
    const struct {
        float gainDb;
        double firstOrderEdgeDb, secondOrderEdgeDb;
    } cases[] = {{12, 9, 8.9897}, {3, 1.5, 1.5}, {-5, -2.5, -2.5}, {-12, -9, -8.9897}};
    // The two middle values lie on either side of a quarter of the rate, so a design that changes
    // its formula there is tried both ways.
    for (const float hz : {1000.0f, 11999.999f, 12000.0f, 18000.0f}) {
        for (const auto& c : cases) {
            ExpectGains<kHighShelf>(hz, c.gainDb, {0, c.firstOrderEdgeDb, c.gainDb});
            ExpectGains<kLowShelf>(hz, c.gainDb, {c.gainDb, c.firstOrderEdgeDb, 0});
            ExpectGains<kHighShelf2>(hz, c.gainDb, {0, c.secondOrderEdgeDb, c.gainDb});
            ExpectGains<kLowShelf2>(hz, c.gainDb, {c.gainDb, c.secondOrderEdgeDb, 0});
            ExpectGains<kPeaking>(hz, c.gainDb, {0, c.gainDb, 0});
            // The notch is held to the same figures as the bell: it reaches the set gain at its
            // centre, not silence.
            ExpectGains<kNotch>(hz, c.gainDb, {0, c.gainDb, 0});
        }
    }
}

// A bell's edges are where it is 3 dB short of its gain, or half way for a gain of 6 dB or less.
TEST(FilterSection, BellEdgesAreOneBandwidthApart) {
    const struct {
        float gainDb;
        double edgeDb;
    } cases[] = {{12, 9}, {7, 4}, {4, 2}, {-5, -2.5}, {-7, -4}, {-12, -9}};
    for (const auto& c : cases) {
        const Samples response = ImpulseResponse<dPARA>(1000, c.gainDb, 2);
        // The bandwidth is frequency over q, 1000 / 2 = 500 Hz, and the edges lie around 1000 Hz
        // by ratio: 1280.7 - 780.7 = 500 and 780.7 * 1280.7 is close to 1000^2.
        for (const double hz : {780.7, 1280.7})
            EXPECT_NEAR(ResponseDb(response, hz, kRate), c.edgeDb, 0.01) << c.gainDb << " dB at " << hz;
    }
}

TEST(FilterSection, StaysStableBeyondHalfTheRate) {
    // 12 dB is a factor of 3.98, so a peak below 4 leaves no room for a response that grows over
    // its 4096 samples.
    EXPECT_LT(Peak(ImpulseResponse<dHISHELVE>(27000, 12, 1)), 4);
    EXPECT_LT(Peak(ImpulseResponse<fLOSHELVE>(27000, 12, 1)), 4);
    EXPECT_LT(Peak(ImpulseResponse<fHISHELVE2>(27000, 12, 1)), 4);
    EXPECT_LT(Peak(ImpulseResponse<dHISHELVE2>(27000, 12, 1)), 4);
    EXPECT_LT(Peak(ImpulseResponse<dLOSHELVE2>(27000, 12, 1)), 4);
    // Here the centre is in the band but the width isn't: 10000 / 0.3 is about 33 kHz, more than
    // the 24 kHz available.
    EXPECT_LT(Peak(ImpulseResponse<dNotch>(10000, -12, 0.3f)), 4);
}

// A shelf whose corner is half the rate or beyond lifts nothing below it: what little it moves is at the top.
TEST(FilterSection, AShelfFromHalfTheRateOnLeavesTheBandAlmostFlat) {
    for (const float hz : {24000.0f, 27000.0f}) {
        for (const Samples& response :
             {ImpulseResponse<dHISHELVE>(hz, 12, 1), ImpulseResponse<fHISHELVE>(hz, 12, 1)}) {
            EXPECT_LT(std::abs(ResponseDb(response, 20000, kRate)), 0.05) << hz;
            EXPECT_LT(std::abs(ResponseDb(response, 23000, kRate)), 0.5) << hz;
        }
    }
}

template <typename T>
Samples SecondOrderShelfImpulseResponse(bool high, float rateHz, float hz, float gainDb) {
    FilterSectionKind<T, SectionShape::kHighShelf2> highShelf;
    FilterSectionKind<T, SectionShape::kLowShelf2> lowShelf;
    // The cast gives both branches the common base type, so the reference binds to the chosen
    // shelf itself.
    FilterSection& shelf = high ? static_cast<FilterSection&>(highShelf) : lowShelf;
    shelf.Setup(rateHz, hz, gainDb, 1, 0, 0);
    shelf.TerminateRamp();
    // 65536 samples, because poles this close to the unit circle die away slowly.
    return Filtered(shelf, Impulse(1 << 16));
}

TEST(FilterSection, SecondOrderShelvesJustBelowHalfTheRateDecayAndKeepTheirPlateaus) {
    // So close to half the rate, the two poles all but meet at z = -1, and in single precision they fall on
    // or outside the unit circle unless the design steps back.
    const struct {
        // The corners lie between about 0.14 and 1.44 Hz below half the rate, for example 4000 -
        // 3999.31323 = 0.69 Hz.
        bool high;
        float rateHz, hz, gainDb;
    } cases[] = {{false, 8000, 3999.31323f, -9},  {false, 11025, 5511.05713f, -18},
                 {false, 22050, 11023.9766f, 9},  {true, 8000, 3999.60205f, 3},
                 {true, 11025, 5512.36475f, -18}, {true, 22050, 11023.917f, 9}};
    for (const auto& c : cases) {
        const auto expect = [&](const Samples& response) {
            // The last eighth of the response must have died out; a pole on or outside the unit
            // circle would still ring there.
            EXPECT_LT(Peak(SampleSpan(response).last(8192)), 1e-6);
            EXPECT_NEAR(ResponseDb(response, 0, c.rateHz), c.high ? 0 : c.gainDb, 0.01);
            // Single precision holds the plateau at half the rate only roughly this close to it.
            EXPECT_NEAR(ResponseDb(response, c.rateHz / 2, c.rateHz), c.high ? c.gainDb : 0, 0.25);
        };
        SCOPED_TRACE(testing::Message() << (c.high ? "high" : "low") << " shelf, " << c.hz << " Hz of "
                                        << c.rateHz << ", " << c.gainDb << " dB");
        expect(SecondOrderShelfImpulseResponse<float>(c.high, c.rateHz, c.hz, c.gainDb));
        expect(SecondOrderShelfImpulseResponse<double>(c.high, c.rateHz, c.hz, c.gainDb));
    }
}

TEST(FilterSection, ADesignThatIsNotFiniteLeavesTheTarget) {
    dHISHELVE shelf;
    shelf.Setup(kRate, 1000, 12, 1, 0, 0);
    // A frequency of 0 gives no finite design, so the earlier 12 dB target must stay, with its 9
    // dB at the corner. No sample has run yet, so computeResponse reports the target and not the
    // ramp's current position.
    shelf.SetupCoefficients(kRate, 0, 6, 1, 0, 0);
    EXPECT_NEAR(ToDb(shelf.computeResponse(1000, 1)), 9, 0.001);
}

TEST(FilterSection, RampsLinearlyFromPassThrough) {
    // The first output after a cleared history is b0 alone.
    const auto probe = [](FilterSection& section) {
        // Clearing the history leaves the ramp alone, and the sample that follows advances it by
        // one step, so repeated probes read successive values of b0.
        section.ClearState();
        return section.dprocessOneSample(1);
    };
    constexpr double kTargetB0 = 3.786209;
    dHISHELVE shelf;
    shelf.Setup(kRate, 1000, 12, 1, 0, 0);
    for (int i = 0; i < 1323; ++i) {
        ASSERT_TRUE(shelf.IsRamping());
        // The first sample still passes unchanged and the target is reached after 1323 steps: at i
        // = 441, a third of the way, b0 is 1 + 2.786209 / 3 = 1.928736.
        ASSERT_NEAR(probe(shelf), std::lerp(1.0, kTargetB0, i / 1323.0), 1e-6);
    }
    // Repeating the current settings must not start a new ramp.
    shelf.Setup(kRate, 1000, 12, 1, 0, 0);
    EXPECT_FALSE(shelf.IsRamping());

    shelf.disable();
    // A disabled section returns the double exactly, without the rounding to float that an enabled
    // one applies.
    EXPECT_EQ(shelf.dprocessOneSample(0.1), 0.1);
    EXPECT_EQ(shelf.computeResponse(1000, 3), 3);
    // Comes back at the target, with no ramp.
    shelf.setEnable(true);
    EXPECT_NEAR(probe(shelf), kTargetB0, 1e-6);

    shelf.disable();
    // 2.5 samples are cut to a ramp of two steps, hence the progress 0, 0.5, 1. This time enabling
    // starts again from pass-through.
    shelf.setSmoothingTime(2.5f / kRate);
    shelf.enable();
    for (const double progress : {0.0, 0.5, 1.0, 1.0})
        EXPECT_NEAR(probe(shelf), std::lerp(1.0, kTargetB0, progress), 1e-6);

    shelf.ClearCoefficients();
    EXPECT_EQ(probe(shelf), 1);
    // With no smoothing time the target applies from the first sample.
    shelf.setSmoothingTime(0);
    shelf.Setup(kRate, 1000, 12, 1, 0, 0);
    EXPECT_NEAR(probe(shelf), kTargetB0, 1e-6);
    // Setup at 0 dB switches the section off.
    shelf.Setup(kRate, 1000, 0, 1, 0, 0);
    EXPECT_FALSE(shelf.isEnabled());
}

TEST(FilterSection, StateVariableShelfGlidesThroughZeroDb) {
    dLOSHELVE2 shelf;
    shelf.setStateVariable(true);
    shelf.enable();
    const Samples in = Noise(3000, 0.25);
    for (const float gainDb : {6.0f, 0.0f, -6.0f}) {
        // SetupCoefficients and not Setup, because Setup at 0 dB would disable the section and cut
        // the glide short. The history carries over from one gain to the next.
        shelf.SetupCoefficients(kRate, 1000, gainDb, 1, 0, 0);
        const Samples out = Filtered(shelf, in);
        EXPECT_LT(Peak(out), 1);
        if (gainDb == 0) {
            // Once the 1323-sample ramp has ended, 0 dB must return the input bit for bit, with
            // nothing left of the earlier boost.
            EXPECT_EQ(Slice(out, 1323), Slice(in, 1323));
        }
    }
}

TEST(FilterSection, DoubleSectionsRoundPerSampleButNotPerBlock) {
    dPARA bySample, byBlock;
    Settle(bySample, 1000, 12, 2);
    Settle(byBlock, 1000, 12, 2);
    std::vector<double> block(64, 0.1);
    byBlock.dprocessInplace(block.data(), 64);
    for (const double unrounded : block) {
        const double rounded = bySample.dprocessOneSample(0.1);
        // A value that survives the trip through float unchanged was already rounded to it.
        ASSERT_EQ(rounded, static_cast<float>(rounded));
        ASSERT_NE(unrounded, static_cast<float>(unrounded));
        ASSERT_NEAR(rounded, unrounded, 1e-5);
    }
}

TEST(FilterSection, CopiesDifferInWhatTheyTakeOver) {
    const Samples in = Noise(2000);
    dPARA source, assigned, adopter;
    fPARA otherPrecision;
    source.Setup(kRate, 1000, 12, 2, 0, 0);
    // Leaves the source part way through its ramp, 100 of 1323 samples in, with a history, so each
    // way of copying shows what it takes.
    Filtered(source, Noise(100));

    dPARA constructed(source);
    assigned = source;
    adopter.CopyCoefficients(source);
    otherPrecision.CopyCoefficients(source);
    // Copy construction takes over nothing audible, and neither does CopyCoefficients between
    // precisions: both pass the input through.
    EXPECT_EQ(Filtered(constructed, in), in);
    EXPECT_EQ(Filtered(otherPrecision, in), in);

    dPARA cleared;
    // Assigned in a separate statement, since copy construction would not bring the settings
    // along.
    cleared = source;
    cleared.ClearState();
    // CopyCoefficients takes the coefficients and the ramp position but not the history, which
    // makes it equal to an assigned copy with its state cleared.
    EXPECT_EQ(Filtered(adopter, in), Filtered(cleared, in));
    // Runs the source last: filtering it earlier would move it past the point where the copies
    // were taken.
    EXPECT_EQ(Filtered(assigned, in), Filtered(source, in));
}

// Sets up an fDeskFilter and a plain section alike, then switches the desk filter to that
// section's kind. From there on both must give identical samples, ramp included.
template <typename Section>
void ExpectSwitchGives(fDeskFilter::eFilterKindType kind, bool doublePrecision, bool firstOrder) {
    const auto configure = [](auto& filter) {
        // About 480 samples at this rate, so after the first 200 the ramp is still under way when
        // the copies are made, and the next 600 run past its end.
        filter.setSmoothingTime(0.01f);
        filter.setStateVariable(true);
        filter.Setup(kRate, 1000, -9, 4, 0, 0);
    };
    fDeskFilter desk;
    Section want;
    configure(desk);
    configure(want);
    desk.ShiftGears(kind, doublePrecision, firstOrder);
    EXPECT_EQ(desk.getType(), kind);
    EXPECT_EQ(desk.isDoublePrecision(), doublePrecision);
    EXPECT_EQ(Filtered(desk, Noise(200)), Filtered(want, Noise(200)));

    // Unlike a section's, this copy constructor must carry over settings, ramp and history, just
    // as assignment does.
    fDeskFilter copy(desk), assigned;
    assigned = desk;
    const Samples continued = Filtered(want, Noise(600));
    for (fDeskFilter* filter : {&desk, &copy, &assigned}) EXPECT_EQ(Filtered(*filter, Noise(600)), continued);
}

TEST(DeskFilter, SwitchesAndCopiesCarryTheSettingOver) {
    ExpectSwitchGives<fNotch>(fDeskFilter::kNotch, false, true);
    ExpectSwitchGives<dHISHELVE>(fDeskFilter::kHighShelf, true, true);
    ExpectSwitchGives<fHISHELVE2>(fDeskFilter::kHighShelf, false, false);
    ExpectSwitchGives<fLOSHELVE>(fDeskFilter::kLowShelf, false, true);
    ExpectSwitchGives<dLOSHELVE2>(fDeskFilter::kLowShelf, true, false);
    ExpectSwitchGives<dPARA>(fDeskFilter::kPeaking, true, false);
}

TEST(DeskFilter, SetTypeMakesShelvesFirstOrderAndSkipsIdleSwitches) {
    fDeskFilter desk;
    desk.enable();
    desk.ShiftGears(fDeskFilter::kLowShelf, false, false);
    EXPECT_TRUE(desk.isEnabled());

    fLOSHELVE want;
    want.Setup(kRate, 500, 9, 1, 0, 0);
    desk.SetupCoefficients(kRate, 500, 9, 1, 0, 0);
    // 2 is the low shelf: the first pass turns the second-order shelf into a first-order one, the
    // second finds nothing to change, and 7 is no kind at all. The reference is never reset, so a
    // needless switch that restarted the ramp or cleared the history would show.
    for (const int kind : {2, 2, 7}) {
        desk.setType(static_cast<fDeskFilter::eFilterKindType>(kind));
        EXPECT_EQ(desk.getType(), fDeskFilter::kLowShelf);
        EXPECT_EQ(Filtered(desk, Noise(600)), Filtered(want, Noise(600)));
    }
}

}  // namespace
}  // namespace dsp::test
