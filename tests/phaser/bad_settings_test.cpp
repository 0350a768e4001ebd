/*
 * Gives each setting of the phaser every bad value and expects no fault from the shared setting
 * trial. Global and First turn a setter and getter pair into a case, whose factory builds a phaser
 * and wraps it in a rig of three functions: process, set and get. The trial sees only these
 * functions, so adding a setting takes one more line in the table.
 */
#include <zerizizerid/phaser/complex_phaser.h>

#include <gtest/gtest.h>
#include <support/setting_trials.h>

#include <memory>

namespace dsp::test {
namespace {

using Phaser = complexphaser::ComplexPhaser;

constexpr float kRate = 48000;

// Feedback and a running LFO give the phaser memory, in which a bad value could linger. The phase
// difference, rate and feedback set here equal the usual values in the table.
std::shared_ptr<Phaser> MakePhaser() {
    auto phaser = std::make_shared<Phaser>(kRate, kivmediatypes::CreateStereoChannelLayout());
    phaser->SetNumStages(4);
    phaser->SetPhaseDiff(90);
    for (unsigned c = 0; c < 2; ++c) {
        phaser->SetRate(c, 1);
        phaser->SetFeedbackPercent(c, 50);
    }
    return phaser;
}

// The process function holds a shared pointer, so the phaser lives as long as the rig does.
SettingRig RigOf(std::shared_ptr<Phaser> phaser, std::function<void(float)> set, std::function<float()> get) {
    return {[phaser](float** in, float** out, int frames) {
                kivcore::utility::ChannelFlags silence;
                phaser->Process(in, out, frames, {}, silence);
            },
            std::move(set), std::move(get)};
}

SettingCase Global(const std::string& name, void (Phaser::*set)(float), float (Phaser::*get)() const,
                   float usual) {
    // Captures by copy, because the factory is called after Global has returned. Each call builds
    // a new phaser, so no state passes between rigs.
    const auto make = [=] {
        auto phaser = MakePhaser();
        return RigOf(
            phaser, [=](float value) { ((*phaser).*set)(value); }, [=] { return ((*phaser).*get)(); });
    };
    return {"ComplexPhaser " + name, make, usual};
}

/// One of the settings of the first channel.
SettingCase First(const std::string& name, void (Phaser::*set)(unsigned, float),
                  float (Phaser::*get)(unsigned) const, float usual) {
    // Only channel 0 is set and read; the second keeps what MakePhaser gave it.
    const auto make = [=] {
        auto phaser = MakePhaser();
        return RigOf(
            phaser, [=](float value) { ((*phaser).*set)(0, value); }, [=] { return ((*phaser).*get)(0); });
    };
    return {"ComplexPhaser first " + name, make, usual};
}

/// The LFO's phase is its memory: another rate leaves it elsewhere for good.
SettingCase Phased(SettingCase setting) {
    setting.forgets = false;
    return setting;
}

TEST(PhaserSettings, ABadValueLeavesNothingBehindOnceTheUsualOneIsBack) {
    const SettingCase cases[] = {
        Global("gain", &Phaser::SetGain, &Phaser::GetGain, 0),
        Global("dry", &Phaser::SetDryoutPercent, &Phaser::GetDryoutPercent, 50),
        Global("phaseDiff", &Phaser::SetPhaseDiff, &Phaser::GetPhaseDiff, 90),
        First("frequency", &Phaser::SetFreq, &Phaser::GetFreq, 14000),
        First("radius", &Phaser::SetR, &Phaser::GetR, 0.95f),
        First("depth", &Phaser::SetDepth, &Phaser::GetDepth, 50),
        Phased(First("rate", &Phaser::SetRate, &Phaser::GetRate, 1)),
        First("wet", &Phaser::SetWetOutPercent, &Phaser::GetWetOutPercent, 50),
        First("feedback", &Phaser::SetFeedbackPercent, &Phaser::GetFeedbackPercent, 50),
    };
    for (const SettingCase& setting : cases)
        for (const float value : kBadSettingValues)
            EXPECT_EQ(SettingFaults(setting, value), "") << setting.name << " = " << value;
}

}  // namespace
}  // namespace dsp::test
