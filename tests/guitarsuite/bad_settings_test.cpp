/*
 * Puts bad values through the setters of seven guitar effects and expects SettingFaults to find
 * nothing once the usual value is back. EffectCase wraps a factory and one setter into a
 * SettingCase, and the three Add functions gather cases for the filters, the distortions and the
 * box. The last two tests look closely at Rez's resonance: inside the stable range the output must
 * equal a reference loop exactly, and outside it the output must stay finite.
 */
#include <zerizizerid/guitarsuite/box_modeler.h>
#include <zerizizerid/guitarsuite/garage_fuzz.h>
#include <zerizizerid/guitarsuite/retro.h>
#include <zerizizerid/guitarsuite/rez.h>
#include <zerizizerid/guitarsuite/smooth_overdrive.h>
#include <zerizizerid/guitarsuite/straight_fuzz.h>
#include <zerizizerid/guitarsuite/talk_box.h>

#include <gtest/gtest.h>
#include <support/setting_trials.h>

#include <support/signals.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace dsp::test {
namespace {

using namespace guitarsuite;

constexpr float kRate = 48000;

// The setter is a member pointer, so one template serves all the effects. The rig gets no callback
// for reading a value back, as these cases supply only a setter.
template <class Effect>
SettingCase EffectCase(const std::string& name, std::function<std::shared_ptr<Effect>()> make,
                       void (Effect::*set)(float), float usual) {
    const auto rig = [=] {
        std::shared_ptr<Effect> effect = make();
        return SettingRig{[effect](float** in, float** out, int frames) {
                              // The effects work in place, so the input is copied to the output
                              // first. The two channels here have to match the stereo layout that
                              // the factories choose.
                              for (int c = 0; c < 2; ++c) std::copy_n(in[c], frames, out[c]);
                              effect->ProcessInPlace(static_cast<unsigned>(frames), out, {});
                          },
                          [effect, set](float value) { ((*effect).*set)(value); }};
    };
    return {name, rig, usual};
}

/// The cutoff and the resonance of a resonant filter in each of its modes.
template <class Filter>
void AddFilterCases(const std::string& kind, void (Filter::*setMode)(unsigned),
                    std::vector<SettingCase>& cases) {
    // Each mode gets its own cases, since a bad value in one mode says nothing about the others.
    for (const unsigned mode : {0u, 1u, 2u}) {
        const auto make = [=] {
            auto filter = std::make_shared<Filter>(kRate, kivmediatypes::CreateStereoChannelLayout());
            ((*filter).*setMode)(mode);
            // Equals the usual value of the resonance case below, so putting that value back
            // returns the filter to the state it was built in.
            filter->SetResonance(0.8f);
            return filter;
        };
        const std::string name = kind + " mode " + std::to_string(mode);
        cases.push_back(EffectCase<Filter>(name + " cutoff", make, &Filter::SetCutoff, 1000));
        cases.push_back(EffectCase<Filter>(name + " resonance", make, &Filter::SetResonance, 0.8f));
    }
}

// Works for any effect that is built from a layout alone and has these five setters, each taking
// one float.
template <class Effect>
void AddDistortionCases(const std::string& kind, std::vector<SettingCase>& cases) {
    const auto make = [] {
        auto effect = std::make_shared<Effect>(kivmediatypes::CreateStereoChannelLayout());
        // Overdrive and mix start at the usual values of their own cases, so the other cases run
        // with the distortion at work and part of the dry signal mixed in.
        effect->SetOverdrive(5);
        effect->SetMixPercent(70);
        return effect;
    };
    cases.push_back(EffectCase<Effect>(kind + " input", make, &Effect::SetInputGain, 0));
    cases.push_back(EffectCase<Effect>(kind + " overdrive", make, &Effect::SetOverdrive, 5));
    cases.push_back(EffectCase<Effect>(kind + " trash", make, &Effect::SetTrash, 0.4f));
    cases.push_back(EffectCase<Effect>(kind + " mix", make, &Effect::SetMixPercent, 70));
    cases.push_back(EffectCase<Effect>(kind + " output", make, &Effect::SetOutputGain, 0));
}

void AddBoxCases(std::vector<SettingCase>& cases) {
    using boxmodeler::BoxModeler;
    // Starts with the mix, the separation and the spread at the usual values of the cases below. A
    // spread of 0 would fold both channels into one, and 0.5 keeps them apart.
    const auto make = [] {
        auto box = std::make_shared<BoxModeler>(kRate, kivmediatypes::CreateStereoChannelLayout(), 512);
        box->SetBoxModel(13);
        box->SetMicType(1);
        box->SetMixPercent(70);
        box->SetMicSeparation(5);
        box->SetMicSpread(0.5f);
        return box;
    };
    cases.push_back(EffectCase<BoxModeler>("BoxModeler mix", make, &BoxModeler::SetMixPercent, 70));
    cases.push_back(EffectCase<BoxModeler>("BoxModeler separation", make, &BoxModeler::SetMicSeparation, 5));
    cases.push_back(EffectCase<BoxModeler>("BoxModeler spread", make, &BoxModeler::SetMicSpread, 0.5f));
}

TEST(GuitarSettings, ABadValueLeavesNothingBehindOnceTheUsualOneIsBack) {
    std::vector<SettingCase> cases;
    AddFilterCases<retro::Retro>("Retro", &retro::Retro::SetMode, cases);
    AddFilterCases<rez::Rez>("Rez", &rez::Rez::SetMode, cases);
    AddFilterCases<talkbox::TalkBox>("TalkBox", &talkbox::TalkBox::SetFilterMode, cases);
    AddDistortionCases<garagefuzz::GarageFuzz>("GarageFuzz", cases);
    AddDistortionCases<smoothoverdrive::SmoothOverdrive>("SmoothOverdrive", cases);
    AddDistortionCases<straightfuzz::StraightFuzz>("StraightFuzz", cases);
    AddBoxCases(cases);
    // There are 36 cases: 18 for the filters (three effects, three modes, two settings), 15 for
    // the distortions and 3 for the box.
    for (const SettingCase& setting : cases)
        for (const float value : kBadSettingValues)
            EXPECT_EQ(SettingFaults(setting, value), "") << setting.name << " = " << value;
}

struct RezSetting {
    float cutoffHz, resonance;
};

/// Rez's low-pass output for one channel of noise.
Samples RezLowPass(const RezSetting& setting, double seconds) {
    // A layout of one channel, to match the single pointer passed to ProcessInPlace.
    rez::Rez filter(kRate,
                    kivmediatypes::AudioChannelLayout{kivmediatypes::AudioChannelDescription::kCenter});
    filter.SetCutoff(setting.cutoffHz);
    filter.SetResonance(setting.resonance);
    // The reference loop below makes its input with the same arguments. The two must stay alike,
    // because the outputs are compared sample by sample.
    Samples samples = Noise(static_cast<std::size_t>(seconds * kRate), 0.5, 7);
    float* channels[] = {samples.data()};
    filter.ProcessInPlace(static_cast<unsigned>(samples.size()), channels, {});
    return samples;
}

// The state-variable loop is stable while its damping is above 0 and below (4 - f^2) / 2f.
TEST(GuitarSettings, RezRunsAResonanceBeyondItsRangeAsItIsWhileTheLoopIsStable) {
    // At 1000 Hz f is 0.1308 and the upper limit 15.2; the dampings are 0.0021, 0.695 and 12.79.
    // At 13000 Hz f is 1.504 and the limit only 0.578, against a damping of 0.5105.
    const RezSetting cases[] = {{1000, 1.19f}, {1000, -0.5f}, {1000, -30}, {13000, -0.05f}};
    for (const RezSetting& c : cases) {
        const Samples input = Noise(static_cast<std::size_t>(kRate), 0.5, 7);
        const Samples output = RezLowPass(c, 1);
        const double f =
            std::min(2 * std::sin(std::numbers::pi * std::clamp(c.cutoffHz / kRate, 0.0f, 0.5f)), 1.55);
        // Resonance 0 gives a damping of 0.49 and resonance 1 gives 0.08. It is computed in float
        // because the comparison below is exact, so the types and the order of operations matter.
        const float damping = 0.49f + c.resonance * (0.08f - 0.49f);
        double low = 0, band = 0;
        for (std::size_t i = 0; i < input.size(); ++i) {
            // The order is part of the result: low takes the band of the previous sample, high
            // takes the new low, and band then takes the new high.
            low += f * band;
            const double high = (input[i] - band) * damping - low;
            band += f * high;
            ASSERT_EQ(output[i], static_cast<float>(low * (1.0 / damping)))
                << c.cutoffHz << " Hz, resonance " << c.resonance << ", at " << i;
        }
    }
}

TEST(GuitarSettings, RezHoldsAResonanceThatWouldGrowJustInsideTheStableEdge) {
    // Each case lies outside the stable range. At 1000 Hz, 1.2 gives a damping of -0.002 and -40
    // gives 16.89, above 15.2; at 13000 Hz, -0.3 gives 0.613, above 0.578. The cases of 1e30 go
    // far beyond either end.
    const RezSetting cases[] = {{1000, 1.2f}, {1000, 1e30f}, {13000, -0.3f}, {1000, -40}, {1000, -1e30f}};
    for (const RezSetting& c : cases) {
        const Samples output = RezLowPass(c, 5);
        EXPECT_TRUE(std::ranges::all_of(output, [](float x) { return std::isfinite(x); }))
            << c.cutoffHz << " Hz, resonance " << c.resonance;
    }
}

}  // namespace
}  // namespace dsp::test
