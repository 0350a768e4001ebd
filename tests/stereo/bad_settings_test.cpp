/*
 * Runs the values of kBadSettingValues through two settings of the stereo widener and two of the
 * stereo expander, and expects no fault text for any of them. A case pairs a factory with the
 * usual value of its setting, and the factory wraps a processor in three closures that process
 * audio, set the value and read it back. The closures of a rig share ownership of that one
 * processor, so it lives as long as any of them does.
 */
#include <zerizizerid/stereo/stereo_expander.h>
#include <zerizizerid/stereo/stereo_widener.h>

#include <gtest/gtest.h>
#include <support/setting_trials.h>

#include <memory>

namespace dsp::test {
namespace {

constexpr float kRate = 48000;

SettingCase WidenerCase(const std::string& name, void (StereoWidener::StereoWidener::*set)(float),
                        float (StereoWidener::StereoWidener::*get)() const, float usual) {
    // The capture is by value because the factory outlives this function's parameters. Each call
    // builds a new widener, so nothing a bad value does can leak into another rig.
    const auto make = [=] {
        auto widener = std::make_shared<StereoWidener::StereoWidener>(kRate, 2);
        widener->SetWidth(0.5f);
        widener->SetDelay(5);
        return SettingRig{[widener](float** in, float** out, int frames) {
                              // The widener works in place, so the input is copied first and stays
                              // untouched.
                              for (int c = 0; c < 2; ++c) std::copy_n(in[c], frames, out[c]);
                              widener->ProcessInPlace(static_cast<unsigned>(frames), out);
                          },
                          [widener, set](float value) { ((*widener).*set)(value); },
                          [widener, get] { return ((*widener).*get)(); }};
    };
    return {"StereoWidener " + name, make, usual};
}

SettingCase ExpanderCase(int index, float usual) {
    const auto make = [=] {
        auto expander = std::make_shared<StereoExpanderDSP>();
        expander->SetChannels(2);
        expander->SetSampleRate(static_cast<int>(kRate));
        // 20 and 150 are also the usual values of the two expander cases, so a rig starts out at
        // its usual setting.
        expander->SetParameter(StereoExpanderDSP::kPanPercent, 20);
        expander->SetParameter(StereoExpanderDSP::kWidthPercent, 150);
        return SettingRig{
            [expander](float** in, float** out, int frames) { expander->Process(in, out, frames); },
            [expander, index](float value) { expander->SetParameter(index, value); },
            [expander, index] { return expander->GetParameter(index); }};
    };
    return {"StereoExpanderDSP " + std::to_string(index), make, usual};
}

TEST(StereoSettings, ABadValueLeavesNothingBehindOnceTheUsualOneIsBack) {
    using Widener = StereoWidener::StereoWidener;
    const SettingCase cases[] = {
        WidenerCase("width", &Widener::SetWidth, &Widener::GetWidth, 0.5f),
        WidenerCase("delay", &Widener::SetDelay, &Widener::GetDelay, 5),
        ExpanderCase(StereoExpanderDSP::kPanPercent, 20),
        ExpanderCase(StereoExpanderDSP::kWidthPercent, 150),
    };
    for (const SettingCase& setting : cases)
        for (const float value : kBadSettingValues)
            EXPECT_EQ(SettingFaults(setting, value), "") << setting.name << " = " << value;
}

}  // namespace
}  // namespace dsp::test
