#include <zerizizerid/reverb/plate_lines.h>
#include <zerizizerid/reverb/plate_reverb.h>

#include <gtest/gtest.h>
#include <support/setting_trials.h>

#include <memory>
#include <vector>

namespace dsp::test {
namespace {

using Plate = PlateReverb::PlateReverb;

constexpr float kRate = 48000;

/// The tail of a huge wet level takes a while to die away in the low cut.
constexpr double kPlateMemorySeconds = 3;

SettingCase PlateCase(const std::string& name, void (Plate::*set)(float), float (Plate::*get)() const,
                      float usual) {
    const auto make = [=] {
        auto plate = std::make_shared<Plate>(kRate, 2);
        plate->SetWetOutPercent(30);
        plate->SetDampingLF(0.2f);
        plate->SetDampingHF(0.5f);
        plate->SetReflectionsDelay(10);
        return SettingRig{[plate](float** in, float** out, int frames) {
                              for (int c = 0; c < 2; ++c) std::copy_n(in[c], frames, out[c]);
                              plate->ProcessInPlace(static_cast<unsigned>(frames), out);
                          },
                          [plate, set](float value) { ((*plate).*set)(value); },
                          [plate, get] { return ((*plate).*get)(); }};
    };
    return {"PlateReverb " + name, make, usual, true, kPlateMemorySeconds};
}

/// One of the plate's lines on each channel.
template <class Line>
SettingCase LineCase(const std::string& name, void (Line::*set)(float), float (Line::*get)() const,
                     float usual) {
    const auto make = [=] {
        auto lines = std::make_shared<std::vector<Line>>(2, Line(1117));
        for (Line& line : *lines) {
            line.SetFeedback(0.7f);
            if constexpr (requires { line.SetDampingHF(0.3f); }) {
                line.SetDampingHF(0.3f);
                // Without damping, the low state stands still where it was.
                line.SetDampingLF(0.2f);
            }
        }
        return SettingRig{[lines](float** in, float** out, int frames) {
                              for (std::size_t c = 0; c < lines->size(); ++c)
                                  for (int i = 0; i < frames; ++i)
                                      out[c][i] = (*lines)[c].ProcessSample(in[c][i]);
                          },
                          [lines, set](float value) {
                              for (Line& line : *lines) (line.*set)(value);
                          },
                          [lines, get] { return (lines->front().*get)(); }};
    };
    return {name, make, usual};
}

TEST(ReverbSettings, ABadValueLeavesNothingBehindOnceTheUsualOneIsBack) {
    using PlateReverb::AllPass;
    using PlateReverb::Comb;
    const SettingCase cases[] = {
        PlateCase("dry", &Plate::SetDryOutPercent, &Plate::GetDryOutPercent, 100),
        PlateCase("wet", &Plate::SetWetOutPercent, &Plate::GetWetOutPercent, 30),
        PlateCase("width", &Plate::SetWidth, &Plate::GetWidth, 1),
        PlateCase("roomSize", &Plate::SetRoomSize, &Plate::GetRoomSize, 0.8f),
        PlateCase("dampingLF", &Plate::SetDampingLF, &Plate::GetDampingLF, 0.2f),
        PlateCase("dampingHF", &Plate::SetDampingHF, &Plate::GetDampingHF, 0.5f),
        PlateCase("lowHz", &Plate::SetLowCutoffFreq, &Plate::GetLowCutoffFreq, 50),
        PlateCase("lowQ", &Plate::SetLowCutoffQ, &Plate::GetLowCutoffQ, 2),
        PlateCase("highHz", &Plate::SetHighCutoffFreq, &Plate::GetHighCutoffFreq, 7000),
        PlateCase("highQ", &Plate::SetHighCutoffQ, &Plate::GetHighCutoffQ, 2),
        LineCase<Comb>("Comb feedback", &Comb::SetFeedback, &Comb::GetFeedback, 0.7f),
        LineCase<Comb>("Comb dampingHF", &Comb::SetDampingHF, &Comb::GetDampingHF, 0.3f),
        LineCase<Comb>("Comb dampingLF", &Comb::SetDampingLF, &Comb::GetDampingLF, 0.2f),
        LineCase<AllPass>("AllPass feedback", &AllPass::SetFeedback, &AllPass::GetFeedback, 0.7f),
    };
    for (const SettingCase& setting : cases)
        for (const float value : kBadSettingValues)
            EXPECT_EQ(SettingFaults(setting, value), "") << setting.name << " = " << value;
}

}  // namespace
}  // namespace dsp::test
