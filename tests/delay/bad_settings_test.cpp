#include <zerizizerid/delay/analog_delay.h>

#include <gtest/gtest.h>
#include <support/setting_trials.h>

#include <cmath>
#include <memory>

namespace dsp::test {
namespace {

using Delay = analogdelay::AnalogDelayDSP;

constexpr float kRate = 48000;

SettingCase DelayCase(unsigned mode, const std::string& name, void (Delay::*set)(float),
                      float (Delay::*get)() const, float usual) {
    const auto make = [=] {
        // A new delay holds at once, rather than gliding there over seconds.
        auto delay = std::make_shared<Delay>(kRate, 2, true, true);
        delay->SetDistortionMode(mode);
        delay->SetDelay(200);
        return SettingRig{[delay](float** in, float** out, int frames) {
                              kivcore::utility::ChannelFlags silence;
                              delay->Process(in, out, frames, {}, silence);
                          },
                          [delay, set](float value) { ((*delay).*set)(value); },
                          [delay, get] { return ((*delay).*get)(); }};
    };
    // The echoes of a loud repeat take a second to die away at the usual feedback.
    return {"AnalogDelayDSP mode " + std::to_string(mode) + " " + name, make, usual, true, 1.5};
}

TEST(DelaySettings, ABadValueLeavesNothingBehindOnceTheUsualOneIsBack) {
    for (const unsigned mode : {0u, 1u, 2u}) {
        const SettingCase cases[] = {
            DelayCase(mode, "dry", &Delay::SetDryOutPercent, &Delay::GetDryOutPercent, 70),
            DelayCase(mode, "wet", &Delay::SetWetOutPercent, &Delay::GetWetOutPercent, 30),
            DelayCase(mode, "delay", &Delay::SetDelay, &Delay::GetDelay, 200),
            DelayCase(mode, "feedback", &Delay::SetFeedback, &Delay::GetFeedback, 20),
            DelayCase(mode, "trash", &Delay::SetTrash, &Delay::GetTrash, 25),
            DelayCase(mode, "spread", &Delay::SetSpread, &Delay::GetSpread, 100),
        };
        for (const SettingCase& setting : cases)
            for (const float value : kBadSettingValues)
                EXPECT_EQ(SettingFaults(setting, value), "") << setting.name << " = " << value;
    }
}

TEST(DelaySettings, ABadTempoLeavesTheSyncedDelay) {
    Delay delay(kRate, 1, true, true);
    delay.SetHostTempoSync(true);
    delay.SetHostTempo(100, 4);
    const float synced = delay.GetDelayMillisOverride();
    for (const float tempo : kBadSettingValues) {
        if (std::isfinite(tempo)) continue;
        delay.SetHostTempo(tempo, 4);
        delay.SetHostTempo(100, tempo);
        EXPECT_EQ(delay.GetDelayMillisOverride(), synced) << tempo;
    }
}

}  // namespace
}  // namespace dsp::test
