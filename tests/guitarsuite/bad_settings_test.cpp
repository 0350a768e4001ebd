#include <zerizizerid/guitarsuite/box_modeler.h>
#include <zerizizerid/guitarsuite/garage_fuzz.h>
#include <zerizizerid/guitarsuite/retro.h>
#include <zerizizerid/guitarsuite/rez.h>
#include <zerizizerid/guitarsuite/smooth_overdrive.h>
#include <zerizizerid/guitarsuite/straight_fuzz.h>
#include <zerizizerid/guitarsuite/talk_box.h>

#include <gtest/gtest.h>
#include <support/setting_trials.h>

#include <memory>
#include <vector>

namespace dsp::test {
namespace {

using namespace guitarsuite;

constexpr float kRate = 48000;

template <class Effect>
SettingCase EffectCase(const std::string& name, std::function<std::shared_ptr<Effect>()> make,
                       void (Effect::*set)(float), float usual) {
    const auto rig = [=] {
        std::shared_ptr<Effect> effect = make();
        return SettingRig{[effect](float** in, float** out, int frames) {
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
    for (const unsigned mode : {0u, 1u, 2u}) {
        const auto make = [=] {
            auto filter = std::make_shared<Filter>(kRate, kivmediatypes::CreateStereoChannelLayout());
            ((*filter).*setMode)(mode);
            filter->SetResonance(0.8f);
            return filter;
        };
        const std::string name = kind + " mode " + std::to_string(mode);
        cases.push_back(EffectCase<Filter>(name + " cutoff", make, &Filter::SetCutoff, 1000));
        cases.push_back(EffectCase<Filter>(name + " resonance", make, &Filter::SetResonance, 0.8f));
    }
}

template <class Effect>
void AddDistortionCases(const std::string& kind, std::vector<SettingCase>& cases) {
    const auto make = [] {
        auto effect = std::make_shared<Effect>(kivmediatypes::CreateStereoChannelLayout());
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
    for (const SettingCase& setting : cases)
        for (const float value : kBadSettingValues)
            EXPECT_EQ(SettingFaults(setting, value), "") << setting.name << " = " << value;
}

}  // namespace
}  // namespace dsp::test
