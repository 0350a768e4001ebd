/*
 * Feeds bad setting values to filters of several kinds and checks that they work as before once
 * the usual value returns. Each filter is described by a SettingCase: a name, a function that
 * builds a fresh rig, and the usual value. A rig pairs a process function with a tune function,
 * and both hold the same shared object, so that a tuned value reaches the audio. Cases gathers
 * them all, and one test runs every case with every bad value. The remaining tests deal with
 * unstable coefficients, a Q of zero and FIR orders that are far too large.
 */
#include <zerizizerid/filters/biquad_design.h>
#include <zerizizerid/filters/comb_filter.h>
#include <zerizizerid/filters/filter_section_kinds.h>
#include <zerizizerid/filters/fir_filter.h>
#include <zerizizerid/filters/iir_cascade.h>
#include <zerizizerid/filters/iir_filter.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/setting_trials.h>
#include <support/signals.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace dsp::test {
namespace {

constexpr float kRate = 48000;
const SettingStream kMono{.sampleRate = kRate, .channels = 1};

/// The process of a rig for a processor that works in place.
std::function<void(float**, float**, int)> InPlace(std::function<void(float*, int)> process) {
    return [process](float** in, float** out, int frames) {
        // Only channel 0 is handled, which is enough for the mono stream. Copying first keeps the
        // caller's input unchanged.
        std::copy_n(in[0], frames, out[0]);
        process(out[0], frames);
    };
}

/// A high-pass and a bell, tuned as a host tunes them.
SettingCase IirFilterCase() {
    const auto make = [] {
        // The filter starts without coefficients; they arrive with the first call of tune.
        auto filter = std::make_shared<IIRFilter>(2, nullptr, 2);
        const auto tune = [filter](float hz) {
            // Two sections of six coefficients each, so the second design starts at offset 6. At
            // 1000 Hz the high-pass sits at 250 Hz.
            double sections[12];
            HighpassCoefficients(sections, kRate, hz / 4, 0.7);
            PeakingEQCoefficients(sections + 6, kRate, hz, 6, 2);
            filter->SetCoefficients(sections, true);
        };
        return SettingRig{[filter](float** in, float** out, int frames) {
                              filter->Process(static_cast<unsigned>(frames), in[0], out[0]);
                          },
                          tune};
    };
    // An unstable set of coefficients runs as it is.
    return {"IIRFilter frequency", make, 1000, false};
}

/// A section and the three settings that its host keeps.
template <class Section>
struct SectionHost {
    // The members below are initialised before this body runs, so Glide already sees the usual
    // settings. TerminateRamp then makes the section start out settled on them.
    SectionHost(bool stateVariable) {
        section.setStateVariable(stateVariable);
        section.enable();
        Glide();
        section.TerminateRamp();
    }
    // Passes all three settings each time, so changing one keeps the other two.
    void Glide() { section.SetupCoefficients(kRate, hz, gainDb, q, 0, 0); }

    Section section;
    float hz = 1000;
    float gainDb = 6;
    float q = 2;
};

template <class Section>
void AddSectionCases(const std::string& kind, std::vector<SettingCase>& cases, bool stateVariable = false) {
    using Host = SectionHost<Section>;
    // A pointer to member selects the setting to vary, which lets one loop make three cases. The
    // usual values must match the initial values in SectionHost, or the rig would not start from
    // the usual setting.
    for (const auto& [name, setting, usual] : {std::tuple{"frequency", &Host::hz, 1000.0f},
                                               {"gainDb", &Host::gainDb, 6.0f},
                                               {"q", &Host::q, 2.0f}}) {
        const auto make = [setting, stateVariable] {
            auto host = std::make_shared<Host>(stateVariable);
            return SettingRig{InPlace([host](float* samples, int frames) {
                                  host->section.processInplace(samples, frames);
                              }),
                              [host, setting](float value) {
                                  (*host).*setting = value;
                                  host->Glide();
                              }};
        };
        cases.push_back({kind + (stateVariable ? " state variable " : " ") + name, make, usual});
    }
}

/// Takes each block as one frame, and carries the end of the output over to the next, as a host does.
struct CombHost {
    CombHost() {
        comb.SetSampleRate(kRate);
        comb.SetInterpFrameCount(1);
        comb.SetHarmonicsToFilter({1, 2, 3});
    }

    void Process(const float* in, float* out, int frames) {
        constexpr int kOverhang = 18;
        Samples input(in, in + frames);
        float* from = input.data();
        // Resizing keeps the front of the buffer, where the last block left its 18 overhanging
        // samples for this block to build on.
        sum.resize(static_cast<std::size_t>(frames + kOverhang));
        float* to = sum.data();
        double poleRadius = 0.7;
        double zeroRadius = 0.9;
        // Set again for each block, because the block is the frame and its length may change.
        comb.SetTVFilterInterpLength(frames);
        comb.Process(&from, &to, {fundamentalHz}, &poleRadius, &zeroRadius);
        std::copy_n(sum.begin(), frames, out);
        // Moves the overhang to the front and clears everything behind it. After 480 frames,
        // samples 480 to 497 go to 0 to 17, and 18 to 497 become zero. Copying towards the front
        // is well defined even when a block is shorter than the overhang and the two ranges
        // overlap.
        std::fill(std::copy(sum.begin() + frames, sum.end(), sum.begin()), sum.end(), 0.0f);
    }

    CombFilter comb;
    Samples sum;
    double fundamentalHz = 200;
};

SettingCase CombFilterCase() {
    const auto make = [] {
        auto host = std::make_shared<CombHost>();
        return SettingRig{
            [host](float** in, float** out, int frames) { host->Process(in[0], out[0], frames); },
            [host](float hz) { host->fundamentalHz = hz; }};
    };
    return {"CombFilter fundamental", make, 200};
}

SettingCase FirFilterCase() {
    const auto make = [] {
        auto filter = std::make_shared<FIRFilter>();
        // The lower edge and the order stay fixed while the upper edge is varied, and each change
        // designs the coefficients anew.
        return SettingRig{InPlace([filter](float* samples, int frames) { filter->Process(samples, frames); }),
                          [filter](float edge) { filter->GenerateFIRCoeffs(0.01, edge, 64); }};
    };
    return {"FIRFilter upper edge", make, 0.3f};
}

SettingCase CascadeCase(int type) {
    const auto make = [type] {
        auto cascade = std::make_shared<IIRCascade>();
        // Designed once, before any tuning; later calls only move the edges. The upper edge is
        // kept at twice the lower, so the usual 0.05 gives back the 0.1 used here.
        DesignIIRCascade(cascade.get(), 0.05, 0.1, type, 8);
        return SettingRig{
            InPlace([cascade](float* samples, int frames) {
                ProcessIIRCascade(cascade.get(), samples, frames, 1);
            }),
            [cascade](float edge) { SetIIRCascadeCutoff(cascade.get(), edge, 2 * edge, false, 0); }};
    };
    return {"IIRCascade of type " + std::to_string(type) + " edge", make, 0.05f};
}

std::vector<SettingCase> Cases() {
    // Five single cases, then three for each call of AddSectionCases: 4 calls here and 16 in the
    // loop, which makes 65 in all. The four kinds added before the loop are run without the state
    // variable form only.
    std::vector<SettingCase> cases{IirFilterCase(), CombFilterCase(), FirFilterCase(),
                                   CascadeCase(kIIRCascadeLowpass), CascadeCase(kIIRCascadeBandpass)};
    AddSectionCases<fHISHELVE>("fHISHELVE", cases);
    AddSectionCases<dHISHELVE>("dHISHELVE", cases);
    AddSectionCases<fLOSHELVE>("fLOSHELVE", cases);
    AddSectionCases<dLOSHELVE>("dLOSHELVE", cases);
    for (const bool stateVariable : {false, true}) {
        AddSectionCases<fHISHELVE2>("fHISHELVE2", cases, stateVariable);
        AddSectionCases<dHISHELVE2>("dHISHELVE2", cases, stateVariable);
        AddSectionCases<fLOSHELVE2>("fLOSHELVE2", cases, stateVariable);
        AddSectionCases<dLOSHELVE2>("dLOSHELVE2", cases, stateVariable);
        AddSectionCases<fPARA>("fPARA", cases, stateVariable);
        AddSectionCases<dPARA>("dPARA", cases, stateVariable);
        AddSectionCases<fNotch>("fNotch", cases, stateVariable);
        AddSectionCases<dNotch>("dNotch", cases, stateVariable);
    }
    return cases;
}

// Poles at 1.5: the output overflows a float within a block, and the double history soon after. Once stable
// coefficients are back, with the history kept, what the filter gives must be what it gives had it never had
// the unstable ones.
TEST(FilterSettings, AnIirFilterRecoversFromUnstableCoefficientsSetDirectly) {
    // The last three numbers form the denominator z^2 - 3z + 2.25 = (z - 1.5)^2, a double pole
    // outside the unit circle.
    const double unstable[] = {1, 0, 0, 1, -3, 2.25};
    const double lowPass[] = {0.2, 0.4, 0.2, 1, -0.3, 0.1};
    const Samples input = Noise(3 * 4800, 0.5);
    enum Call { kBlock, kSingleFloat, kSingleDouble };
    // Runs the same noise through a filter with or without the unstable start, using one of the
    // three ways to call it. In a cascade only the first section is made unstable, so the later
    // ones receive its overflowing output.
    const auto filtered = [&](unsigned sections, Call call, bool unstableFirst) {
        std::vector<double> coefficients;
        for (unsigned s = 0; s < sections; ++s)
            coefficients.insert(coefficients.end(), std::begin(lowPass), std::end(lowPass));
        IIRFilter filter(2, coefficients.data(), sections);
        if (unstableFirst) {
            std::vector<double> bad = coefficients;
            std::copy(std::begin(unstable), std::end(unstable), bad.begin());
            filter.SetCoefficients(bad.data(), true);
        }
        Samples out(input.size());
        for (std::size_t first = 0; first < input.size(); first += 480) {
            // Both runs set the stable coefficients here, after ten blocks, so that they differ
            // only in what came before.
            if (first == 4800) filter.SetCoefficients(coefficients.data(), true);
            for (std::size_t i = first; i < first + 480; ++i) {
                // The type of the argument selects the overload, so the float and the double path
                // are each tested.
                if (call == kSingleFloat) out[i] = filter.ProcessSingle(input[i]);
                if (call == kSingleDouble)
                    out[i] = static_cast<float>(filter.ProcessSingle(static_cast<double>(input[i])));
            }
            if (call == kBlock) filter.Process(480, input.data() + first, out.data() + first);
        }
        // Leaves out the unstable stretch and 4800 samples of recovery. The stable poles have a
        // radius of about 0.32, so any finite difference has died away by then and an exact
        // comparison is fair. A NaN left in the history would never compare equal.
        return Slice(out, 2 * 4800);
    };
    for (const unsigned sections : {1u, 3u})
        for (const Call call : {kBlock, kSingleFloat, kSingleDouble})
            EXPECT_EQ(filtered(sections, call, true), filtered(sections, call, false))
                << sections << " sections, call " << call;
}

TEST(FilterSettings, ABadValueLeavesNothingBehindOnceTheUsualOneIsBack) {
    for (const SettingCase& setting : Cases())
        for (const float value : kBadSettingValues)
            EXPECT_EQ(SettingFaults(setting, value, kMono), "") << setting.name << " = " << value;
}

/// The gain at 100 Hz, 1 kHz and 10 kHz of a section set up at 1 kHz and +6 dB with the given Q.
template <class Section>
std::vector<float> Responses(float q) {
    Section section;
    section.Setup(kRate, 1000, 6, q, 0, 0);
    // Without this the response could be that of a ramp still under way instead of the finished
    // design.
    section.TerminateRamp();
    return {section.computeResponse(100, 1), section.computeResponse(1000, 1),
            section.computeResponse(10000, 1)};
}

// A host may leave a shelf's Q at 0, since the shelves do not use it; to the bell it is the widest band.
TEST(FilterSettings, AQOfZeroIsStillDesigned) {
    EXPECT_EQ(Responses<fLOSHELVE2>(0), Responses<fLOSHELVE2>(2));
    EXPECT_EQ(Responses<dHISHELVE2>(0), Responses<dHISHELVE2>(2));
    // A gain of 6 dB is a factor of 10^(6 / 20), about 1.995. The bell is so wide that it must
    // reach this at 100 Hz and 10 kHz as well as at its centre.
    for (const float gain : Responses<fPARA>(0)) EXPECT_NEAR(gain, 2, 0.05);
}

TEST(FilterSettings, AnOrderBeyondReachLeavesTheFilterAsItWas) {
    const Samples input = Noise(4096, 0.5);
    // Applies the orders one after another to a single filter, then filters the same noise with
    // whatever design is in place at the end.
    const auto filtered = [&](std::initializer_list<int> orders) {
        FIRFilter filter;
        for (const int order : orders) filter.GenerateFIRCoeffs(0.01, 0.3, order);
        Samples out = input;
        filter.Process(out.data(), static_cast<int>(out.size()));
        return out;
    };
    // An FIR filter of order n has n + 1 coefficients, a count that overflows an int for INT_MAX.
    // The good order is given again afterwards, so the filter must also still accept it and
    // produce exactly the same samples.
    for (const int order : {INT_MAX, INT_MAX - 1, 1 << 30})
        EXPECT_EQ(filtered({64, order, 64}), filtered({64})) << order;
}

}  // namespace
}  // namespace dsp::test
