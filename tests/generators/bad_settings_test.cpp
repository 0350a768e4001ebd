/*
 * Feeds bad values to single parameters of TonesDSP and NoiseDSP and expects no lasting trace of
 * them. GeneratorCase turns a parameter index, its usual value and a preparation step into a
 * SettingCase, and the first test passes each case with each bad value to SettingFaults, where an
 * empty string means a pass. The second test works on one tone directly and follows its start
 * frequency through bad sample rates.
 */
#include <zerizizerid/generators/noise.h>
#include <zerizizerid/generators/tones.h>

#include <gtest/gtest.h>
#include <support/setting_trials.h>

#include <memory>

namespace dsp::test {
namespace {

constexpr int kRate = 44100;
const SettingStream kStream{.sampleRate = kRate};

template <class Generator>
SettingCase GeneratorCase(const std::string& name, std::function<void(Generator&)> prepare, int index,
                          float usual) {
    // Captures by value because the lambda outlives this call inside the returned case. Each run
    // builds a new generator, which the three callbacks own together through the shared pointer.
    const auto make = [=] {
        auto generator = std::make_shared<Generator>();
        generator->SetChannels(2);
        generator->SetSampleRate(kRate);
        generator->SetDuration(60LL * kRate);
        // Runs after the rate and the duration are set, so the parameters it sets meet the
        // generator in its final format.
        prepare(*generator);
        return SettingRig{
            [generator](float** in, float** out, int frames) { generator->Process(in, out, frames); },
            [generator, index](float value) { generator->SetParameter(index, value); },
            [generator, index] { return generator->GetParameter(index); }};
    };
    return {name + " " + std::to_string(index), make, usual};
}

TEST(GeneratorSettings, ABadValueLeavesNothingBehindOnceTheUsualOneIsBack) {
    using tones::TonesDSP;
    // Releases the hold so that the end values take part, and turns on the partial at index 1,
    // without which a change to kStartRatio + 1 would not be heard.
    const auto sweep = [](TonesDSP& tone) {
        tone.SetParameter(tones::kHold, 0);
        tone.SetParameter(tones::kEndFrequency, 2000);
        tone.SetParameter(tones::kStartModulationDepth, 20);
        tone.SetParameter(tones::kPartialOn + 1, 1);
        tone.SetParameter(tones::kStartLevel + 1, -12);
    };
    std::vector<SettingCase> cases;
    // Where sweep sets the same parameter, the values agree (2000 for the end frequency, 20 for
    // the depth), so restoring the usual value restores the prepared state.
    const std::pair<int, float> toneUsual[] = {{tones::kStartFrequency, 440},
                                               {tones::kEndFrequency, 2000},
                                               {tones::kStartModulationDepth, 20},
                                               {tones::kStartModulationRate, 10},
                                               {tones::kStartShape, 1},
                                               {tones::kStartLevel, 0},
                                               {tones::kGain, -6},
                                               {tones::kStartPhase, 0},
                                               {tones::kSecondChannelPhase, 0},
                                               {tones::kSecondChannelFrequency, 0},
                                               {tones::kStartRatio + 1, 2},
                                               {tones::kDcOffset, 0},
                                               {tones::kSampleRate, kRate}};
    for (const auto& [index, usual] : toneUsual) {
        SettingCase setting = GeneratorCase<TonesDSP>("TonesDSP", sweep, index, usual);
        // Each change of a setting starts the tone afresh.
        setting.forgets = false;
        cases.push_back(setting);
    }

    for (const noise::Color color : {noise::kBrown, noise::kPink, noise::kWhite, noise::kGrey}) {
        const auto colour = [color](noise::NoiseDSP& generator) {
            generator.SetParameter(noise::kColor, static_cast<float>(color));
        };
        const std::string name = "NoiseDSP of colour " + std::to_string(color);
        // The first entry spells out std::pair to fix the element type for the other two braces.
        for (const auto& [index, usual] :
             {std::pair{noise::kLevel, 36.0f}, {noise::kWidth, 500.0f}, {noise::kDcOffset, 0.0f}}) {
            SettingCase setting = GeneratorCase<noise::NoiseDSP>(name, colour, index, usual);
            // Every restart seeds the noise afresh.
            setting.forgets = false;
            cases.push_back(setting);
        }
    }
    for (const SettingCase& setting : cases)
        for (const float value : kBadSettingValues)
            EXPECT_EQ(SettingFaults(setting, value, kStream), "") << setting.name << " = " << value;
}

TEST(GeneratorSettings, ARateThatNoStreamHasLeavesTheFrequencies) {
    tones::TonesDSP tone;
    tone.SetSampleRate(kRate);
    tone.SetParameter(tones::kStartFrequency, 1000);
    // An accepted rate rescales the stored frequencies. The same tone serves all the values, so a
    // loss from one of them would still show at the next.
    for (const float rate : kBadSettingValues) {
        tone.SetParameter(tones::kSampleRate, rate);
        tone.SetParameter(tones::kSampleRate, kRate);
        EXPECT_EQ(tone.GetParameter(tones::kStartFrequency), 1000) << rate;
    }
}

}  // namespace
}  // namespace dsp::test
