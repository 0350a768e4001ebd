/*
 * Checks that noise reducers recover once a bad setting value gives way to the usual one.
 * RemoverCase, HissCase and AdaptiveCase each wrap one setting of one effect in a SettingCase,
 * whose `make` builds a fresh SettingRig: a closure that processes audio, one that writes the
 * setting and one that reads it back. The three closures share the effect through a shared_ptr, so
 * it lives as long as the rig. The tests either hand cases to SettingFaults and expect an empty
 * text, or run a rig themselves in blocks of 512 and compare the outputs.
 */
#include <zerizizerid/denoise/adaptive_noise.h>
#include <zerizizerid/denoise/capture_noise_print.h>
#include <zerizizerid/denoise/no_hiss_process.h>
#include <zerizizerid/denoise/no_noise_process.h>
#include <zerizizerid/denoise/single_channel_adaptive_noise.h>

#include <gtest/gtest.h>
#include <support/setting_trials.h>
#include <support/signals.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace dsp::test {
namespace {

constexpr int kRate = 44100;
constexpr int kPrintSize = 4096;
const SettingStream kStereo{.sampleRate = kRate};

/// A noise remover with the print of quiet white noise.
std::shared_ptr<nonoise::NoNoiseProcess> NoiseRemover() {
    nonoise::NONOISE record;
    SetDefaultParameter(&record);
    record.fftSize = kPrintSize;
    nonoise::CaptureNoisePrint capture(&record);
    // Eight blocks of kPrintSize make 32768 frames. The loop below asks for one block at a time,
    // so when whole blocks are taken the last starts at 28672 and stops exactly at the end of the
    // signal.
    Signal noise = NoiseSignal(2, 8 * kPrintSize, 0.01);
    capture.SetSelection(0, static_cast<long long>(noise.Frames()));
    capture.Start(nullptr);
    for (long long at = 0; !capture.IsCompleted();) {
        const long long taken = capture.Analyze(noise.Pointers(at), 2, kPrintSize);
        // Without progress `at` would stay put and the loop would not end, so a count of 0 or less
        // leaves it even if the capture is not completed.
        if (taken <= 0) break;
        at += taken;
    }
    capture.Done();
    auto process = std::make_shared<nonoise::NoNoiseProcess>(capture.GetParam());
    process->Resume();
    return process;
}

SettingCase RemoverCase(const std::string& name, double nonoise::NONOISE::*field, float usual) {
    // Captures by value, since `make` runs after this function has returned. Each call takes a new
    // print and builds a new process, so no rig inherits what another one did.
    const auto make = [=] {
        auto process = NoiseRemover();
        return SettingRig{
            [process](float** in, float** out, int frames) { process->Process(in, out, 2, frames); },
            [process, field](float value) {
                process->GetParam()->*field = value;
                process->ParameterChanged();
            },
            [process, field] { return static_cast<float>(process->GetParam()->*field); }};
    };
    return {"NoNoiseProcess " + name, make, usual};
}

SettingCase HissCase(const std::string& name, float nohiss::NOHISS::*field, float usual) {
    const auto make = [=] {
        nohiss::NOHISS record;
        SetDefaultParameter(&record);
        record.channels = 2;
        record.sampleRate = kRate;
        auto process = std::make_shared<nohiss::NoHissProcess>(&record);
        // Gives both channels a flat floor of 1e-3 over fftSize entries, through the process's own
        // GetParam and before Resume.
        for (int c = 0; c < 2; ++c) std::fill_n(process->GetParam()->floor[c], record.fftSize, 1e-3f);
        process->Resume();
        return SettingRig{
            [process](float** in, float** out, int frames) { process->Process(in, out, 2, frames); },
            [process, field](float value) {
                process->GetParam()->*field = value;
                process->ParameterChanged();
            },
            [process, field] { return process->GetParam()->*field; }};
    };
    return {"NoHissProcess " + name, make, usual};
}

// The adaptive reducers learn the noise afresh over seconds, and in time take a steady tone for noise too.
constexpr double kLearningSeconds = 4;

// The two effects differ in how they are set up and called, so `if constexpr` compiles only the
// calls that the chosen Effect has. `mono` decides just the name and must be true exactly for
// SingleChannelAdaptiveNoise, because StreamFor reads the channel count from that name.
template <class Effect>
SettingCase AdaptiveCase(int index, float usual, bool mono = false) {
    const auto make = [=] {
        auto effect = std::make_shared<Effect>();
        if constexpr (std::is_same_v<Effect, AdaptiveNoise>) {
            effect->SetIOConfig(2, kRate);
            effect->Start();
        } else {
            effect->SetSampleRate(kRate);
            effect->Resume();
        }
        return SettingRig{[effect, mono](float** in, float** out, int frames) {
                              if constexpr (std::is_same_v<Effect, AdaptiveNoise>) {
                                  effect->Process(in, out, 2, frames);
                              } else {
                                  effect->Process(in[0], out[0], frames);
                              }
                          },
                          [effect, index](float value) { effect->SetParameter(index, value); },
                          [effect, index] { return effect->GetParameter(index); }};
    };
    const std::string name = mono ? "SingleChannelAdaptiveNoise " : "AdaptiveNoise ";
    return {name + std::to_string(index), make, usual, true, kLearningSeconds};
}

const std::pair<int, float> kAdaptiveUsual[] = {{0, 20}, {1, 2}, {2, 2.5f}, {4, 30}, {6, 100}, {10, 140}};

std::array<SettingCase, 2> AdaptiveCases(int index, float usual) {
    return {AdaptiveCase<AdaptiveNoise>(index, usual),
            AdaptiveCase<SingleChannelAdaptiveNoise>(index, usual, true)};
}

// The prefix "Single" means one channel, any other name two. The single-channel closure touches
// only in[0] and out[0], so renaming the cases in AdaptiveCase would change the stream they are
// given.
SettingStream StreamFor(const SettingCase& setting) {
    return {.sampleRate = kRate, .channels = setting.name.starts_with("Single") ? 1 : 2};
}

TEST(DenoiseSettings, ABadValueLeavesNothingBehindOnceTheUsualOneIsBack) {
    using nohiss::NOHISS;
    using nonoise::NONOISE;
    const SettingCase removerCases[] = {
        RemoverCase("curveOffset", &NONOISE::curveOffset, 1),
        RemoverCase("gainDb", &NONOISE::gainDb, 0),
        RemoverCase("ratioExponent", &NONOISE::ratioExponent, 1),
        RemoverCase("reductionDb", &NONOISE::reductionDb, 40),
        RemoverCase("smoothingPercent", &NONOISE::smoothingPercent, 65),
        HissCase("transitionDb", &NOHISS::transitionDb, 7),
        HissCase("reductionDb", &NOHISS::reductionDb, 24),
        HissCase("smoothingPercent", &NOHISS::smoothingPercent, 65),
    };
    // Comparing with a text instead of a flag makes a failure print what SettingFaults reported,
    // beside the setting and the value.
    for (const SettingCase& setting : removerCases)
        for (const float value : kBadSettingValues)
            EXPECT_EQ(SettingFaults(setting, value, kStereo), "") << setting.name << " = " << value;

    for (const auto& [index, usual] : kAdaptiveUsual) {
        for (const SettingCase& setting : AdaptiveCases(index, usual)) {
            for (const float value : kBadSettingValues)
                EXPECT_EQ(SettingFaults(setting, value, StreamFor(setting)), "")
                    << setting.name << " = " << value;
        }
    }
}

// Beyond their spans the threshold, the readiness and the strength teach the reducers a profile that no
// setting within them would, of tones as much as of noise.
TEST(DenoiseSettings, TheAdaptiveReducersForgetWhatTheyLearntBeyondTheirSpans) {
    const std::pair<int, float> beyond[] = {{1, -100}, {2, 30}, {2, 300}, {4, 150}, {4, 1000}};
    for (const auto& [index, value] : beyond) {
        // The result of the search is dereferenced without a test for the end, so each index in
        // `beyond` must also stand in kAdaptiveUsual, as 1, 2 and 4 do.
        const float usual = std::ranges::find(kAdaptiveUsual, index, &std::pair<int, float>::first)->second;
        for (const SettingCase& setting : AdaptiveCases(index, usual))
            EXPECT_EQ(SettingFaults(setting, value, StreamFor(setting)), "")
                << setting.name << " = " << value;
    }
}

// A threshold above its bounds only raises the profile, and the profile's ceiling, which follows the
// threshold in force, takes that back within frames: once the threshold is back, the reducer plays on as
// after the highest threshold within them.
TEST(DenoiseSettings, TheAdaptiveReducersLeaveOfAThresholdAboveItsBoundsWhatTheHighestLeaves) {
    constexpr std::size_t kSecond = 86 * 512;  // in whole blocks
    const auto lastSecond = [](const SettingCase& setting, float threshold) {
        const SettingRig rig = setting.make();
        // Both points must be multiples of 512, here 344 and 516 blocks, because the loop compares
        // `at` with them for equality. A change that fell between blocks would not be applied, and
        // the outputs would then match without testing anything.
        const std::size_t change = 4 * kSecond, restore = 6 * kSecond;
        Signal in = Programme(StreamFor(setting).channels, 10 * kSecond, kRate);
        Signal out(in.Channels(), in.Frames());
        for (std::size_t at = 0; at < in.Frames(); at += 512) {
            if (at == change) rig.set(threshold);
            if (at == restore) rig.set(setting.usual);
            rig.process(in.Pointers(at), out.Pointers(at), 512);
        }
        // Three seconds lie between the restore and the part that is compared, which is the time
        // the ceiling has to pull the profile back.
        return out.Slice(9 * kSecond);
    };
    for (const SettingCase& setting : AdaptiveCases(1, 2)) {
        const Signal highest = lastSecond(setting, 10);
        for (const float above : {10.5f, 100.f, 1e30f})
            EXPECT_TRUE(lastSecond(setting, above) == highest) << setting.name << " = " << above;
    }
}

/// Two seconds of noise, in blocks of 512, through the hiss remover at `smoothingPercent`.
Signal Dehissed(float smoothingPercent) {
    const SettingRig rig = HissCase("smoothingPercent", &nohiss::NOHISS::smoothingPercent, 65).make();
    rig.set(smoothingPercent);
    // 172 whole blocks are 88064 frames, just under two seconds at 44100. The loop has no handling
    // for a short last block, so the length must stay a multiple of 512.
    Signal in = NoiseSignal(2, 512 * 172, 0.01);
    Signal out(2, in.Frames());
    for (std::size_t at = 0; at < in.Frames(); at += 512) rig.process(in.Pointers(at), out.Pointers(at), 512);
    return out;
}

// A falling bin rings with a smoothing below 0, and settles down to about -244.
TEST(DenoiseSettings, TheHissRemoversSmoothingRunsBelow0WhileItSettles) {
    // Each call builds its own rig and asks for noise with the same arguments, so the smoothing is
    // the one thing that differs between the two calls.
    EXPECT_FALSE(Dehissed(-200) == Dehissed(0)) << "a smoothing of -200 ran as 0";
    const SettingCase smoothing = HissCase("smoothingPercent", &nohiss::NOHISS::smoothingPercent, 65);
    for (const float settles : {-100.f, -240.f})
        EXPECT_EQ(SettingFaults(smoothing, settles, kStereo), "") << settles;
    // Further down the smoothed spectrum would grow without end and stay after the value; it is held.
    for (const float grows : {-300.f, -1e4f})
        EXPECT_EQ(SettingFaults(smoothing, grows, kStereo), "") << grows;
}

}  // namespace
}  // namespace dsp::test
