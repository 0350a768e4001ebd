#include <zerizizerid/delay/analog_delay.h>

#include <gtest/gtest.h>
#include <support/masked_process.h>
#include <support/measures.h>
#include <support/setting_trials.h>
#include <support/signals.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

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

/// Two seconds of stereo through a delay in `mode` at `trash`: silence, noise, and a few of the loudest
/// samples that the delay takes in.
Signal Trashed(unsigned mode, float trash) {
    Delay delay(kRate, 2, true, true);
    delay.SetDistortionMode(mode);
    delay.SetDelay(200);
    delay.SetTrash(trash);
    Signal in = NoiseSignal(2, static_cast<std::size_t>(2 * kRate), 0.9);
    for (Samples& channel : in) {
        std::fill_n(channel.begin(), 20000, 0.0f);
        for (const std::size_t at : {30000, 30001, 50000}) channel[at] = 1048576;
    }
    Signal out(2, in.Frames());
    constexpr int kBlock = 500;
    for (std::size_t first = 0; first < in.Frames(); first += kBlock) {
        kivcore::utility::ChannelFlags silence;
        delay.Process(in.Pointers(first), out.Pointers(first), kBlock, {}, silence);
    }
    return out;
}

TEST(DelaySettings, ATrashBeyondItsRangeRunsAsItIsWhereTheCurvesHold) {
    const struct {
        unsigned mode;
        float trash, nearestEnd;
    } cases[] = {{0, -50, 0}, {0, 30000, 100}, {1, -50, 0}, {1, 30000, 100}, {2, -50, 0}, {2, 3000, 100}};
    for (const auto& c : cases) {
        const Signal beyond = Trashed(c.mode, c.trash);
        EXPECT_TRUE(AllFinite(beyond)) << "mode " << c.mode << ", trash " << c.trash;
        EXPECT_NE(beyond[0], Trashed(c.mode, c.nearestEnd)[0]) << "mode " << c.mode << ", trash " << c.trash;
    }
}

// A steady input settles on the curve of its mode, which the trash shapes beyond its range as within it.
TEST(DelaySettings, ATrashBeyondItsRangeSettlesOnTheCurveItGives) {
    const auto sine = [](double x, double drive) {
        return std::sin(std::numbers::pi / 2 * x * drive) / std::sin(std::numbers::pi / 2 * drive);
    };
    const auto curve = [&](unsigned mode, double trash, double x) {
        const double amount = trash / 100;
        if (mode == 0) return sine(x, 0.1 + 1.14 * amount);
        if (mode == 1) {
            const double driven = FromDb(1.8 * amount) * sine(x, 0.01 + 0.61 * amount);
            return driven / (1 + std::abs(driven));
        }
        const double exponent = 1 + 6.5 * amount;
        const double level = std::pow(std::atan(std::pow(x * FromDb(20 * amount), exponent)), 1 / exponent);
        return -(1 - 0.5 * amount) * level;
    };
    for (const float trash : {-50.f, -5.f, 130.f, 300.f}) {
        for (unsigned mode = 0; mode < 3; ++mode) {
            Delay delay(kRate, 1, false, true);
            delay.SetDryOutPercent(0);
            delay.SetWetOutPercent(100);
            delay.SetFeedback(0);
            delay.SetDelay(10);
            delay.Reset();
            delay.SetTrash(trash);
            delay.SetDistortionMode(mode);
            const double expected = curve(mode, trash, 0.12);
            EXPECT_NEAR(RunMasked(delay, {Constant(2000, 0.12)})[0].back(), expected,
                        1e-5 * std::max(1.0, std::abs(expected)))
                << "mode " << mode << ", trash " << trash;
        }
    }
}

// On a stage that would break down the delay runs the nearest trash that it can.
TEST(DelaySettings, ATrashWhereACurveWouldBreakDownIsHeldThere) {
    const struct {
        unsigned mode;
        float trash;
    } cases[] = {
        {0, -8.77193f},  // the strong sine's stretch is 0
        {1, -3e38f},     // the gentle sine's phase beyond a float
        {1, 50000},      // the clip's gain beyond a float
        {2, 4000},       // the overdrive's gain beyond a float
        {2, -300},       // a loud sample's power below the smallest float
        {0, 3e38f},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(AllFinite(Trashed(c.mode, c.trash))) << "mode " << c.mode << ", trash " << c.trash;
}

}  // namespace
}  // namespace dsp::test
