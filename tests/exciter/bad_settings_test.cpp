#include <zerizizerid/exciter/harmonic_exciter.h>

#include <gtest/gtest.h>
#include <support/setting_trials.h>

#include <memory>

namespace dsp::test {
namespace {

using Exciter = HarmonicExciter::HarmonicExciter;

TEST(ExciterSettings, ABadValueLeavesNothingBehindOnceTheUsualOneIsBack) {
    for (const Exciter::Mode mode : {Exciter::kRetro, Exciter::kTape, Exciter::kTube}) {
        for (const auto& [name, set, usual] :
             {std::tuple{"amount", &Exciter::SetAmount, 6.0f}, {"mix", &Exciter::SetMixPercent, 70.0f}}) {
            const auto make = [mode, set] {
                auto exciter = std::make_shared<Exciter>(48000, 2);
                exciter->SetMode(mode);
                exciter->SetAmount(6);
                exciter->SetMixPercent(70);
                return SettingRig{[exciter](float** in, float** out, int frames) {
                                      for (int c = 0; c < 2; ++c) std::copy_n(in[c], frames, out[c]);
                                      exciter->ProcessInPlace(static_cast<unsigned>(frames), out);
                                  },
                                  [exciter, set](float value) { ((*exciter).*set)(value); }};
            };
            const SettingCase setting{"HarmonicExciter mode " + std::to_string(mode) + " " + name, make,
                                      usual};
            for (const float value : kBadSettingValues)
                EXPECT_EQ(SettingFaults(setting, value), "") << setting.name << " = " << value;
        }
    }
}

}  // namespace
}  // namespace dsp::test
