/*
 * Gives settings of the chorus and flanger engine bad values and checks that nothing of them
 * remains once the usual value is back. ModelCase wraps one setter in a factory that builds an
 * engine together with a closure to process and one to set. The test hands each case, with each
 * bad value in turn, to SettingFaults, whose empty string means a pass.
 */
#include <zerizizerid/chorusflanger/chorus_flanger_model.h>

#include <gtest/gtest.h>
#include <support/setting_trials.h>

#include <memory>

namespace dsp::test {
namespace {

using Model = chorusflanger::ChorusFlangerModel;

// The rate turns the glide described in ModelCase into time: 32768 samples at a tenth a frame take
// 327680 frames, about 6.8 seconds at 48000.
constexpr float kRate = 48000;

SettingCase ModelCase(const std::string& name, std::function<void(Model&, float)> set, float usual) {
    const auto make = [=] {
        // Both closures below hold this pointer, so they act on the same engine and keep it alive
        // after the factory returns.
        auto model = std::make_shared<Model>(kRate, kivmediatypes::CreateStereoChannelLayout(), 512);
        model->SetDelay(0, 10);
        model->SetWetGain(0, 0.5f);
        return SettingRig{[model](float** in, float** out, int frames) {
                              kivcore::utility::ChannelFlags silence;
                              model->Process(in, out, frames, {}, silence);
                          },
                          [model, set](float value) { set(*model, value); }};
    };
    // The tap glides back by a tenth of a sample a frame from as far as 32768 samples.
    return {"ChorusFlangerModel " + name, make, usual, true, 8};
}

/// A setting of voice 0.
std::function<void(Model&, float)> OfVoice(void (Model::*set)(unsigned, float)) {
    // Fixing the voice gives per-voice setters the same shape as the engine-wide ones, which are
    // passed as plain member pointers.
    return [set](Model& model, float value) { (model.*set)(0, value); };
}

TEST(ChorusFlangerSettings, ABadValueLeavesNothingBehindOnceTheUsualOneIsBack) {
    const SettingCase cases[] = {
        ModelCase("dry", &Model::SetDryGain, 1),
        ModelCase("wet", OfVoice(&Model::SetWetGain), 0.5f),
        ModelCase("delay", OfVoice(&Model::SetDelay), 10),
        ModelCase("depth", OfVoice(&Model::SetDelayModDepth), 1),
        ModelCase("rate", OfVoice(&Model::SetDelayModRate), 2),
        ModelCase("gain depth", OfVoice(&Model::SetGainModDepth), 0.3f),
        ModelCase("gain rate", OfVoice(&Model::SetGainModRate), 10),
        ModelCase("saturation", OfVoice(&Model::SetDistAmount), 1),
        ModelCase("feedback", &Model::SetFeedbackGain, 0.5f),
        ModelCase("low cutoff", &Model::SetLowCutoff, 10000),
        ModelCase("high cutoff", &Model::SetHighCutoff, 10000),
        ModelCase("transient speed", &Model::SetTransSpeed, 5),
        ModelCase("dry enhancement", &Model::SetTransEnhDry, 1),
        ModelCase("wet enhancement", &Model::SetTransEnhWet, 1),
    };
    for (const SettingCase& setting : cases)
        for (const float value : kBadSettingValues)
            EXPECT_EQ(SettingFaults(setting, value), "") << setting.name << " = " << value;
}

}  // namespace
}  // namespace dsp::test
