/*
 * Keeps the settings of a tone generator and builds the synth that plays them. SetParameter()
 * writes the table and raises a flag; the next Process() with a duration other than 0 sees it and
 * has Initialize() construct a new synth from the table, the rate and the duration. Levels become
 * linear gains on the way in and dB again on the way out, while kGain stays in dB throughout.
 */
#include <zerizizerid/generators/tones.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>

namespace dsp::tones {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

constexpr float kSilenceDb = -120;

constexpr float kLowestFrequencyHz = 0.01f;

// The values in Hz whose upper bound is half the sample rate. The bounds and the rescaling both
// walk this list, so they cover the same parameters.
constexpr Parameter kFrequencies[] = {kStartFrequency,        kEndFrequency,        kStartModulationDepth,
                                      kEndModulationDepth,    kStartModulationRate, kEndModulationRate,
                                      kSecondChannelFrequency};

/// The frequencies get their upper bound from the rate. Levels have bounds in dB, but linear values.
constexpr auto kTable = [] {
    constexpr auto kSwitch = [](bool on) { return ParameterInfo{-0.5f, 1.5f, on ? 1.0f : 0.0f}; };
    ParameterTable<kNumParameters> table{};
    table[kWaveform] = {0, 3, 0};
    table[kStartFrequency] = table[kEndFrequency] = {kLowestFrequencyHz, 0, 440};
    table[kStartModulationRate] = table[kEndModulationRate] = {0, 0, 10};
    table[kStartShape] = table[kEndShape] = {0, 100, 1};
    for (int k = 0; k < kNumPartials; ++k) {
        table[kStartLevel + k] = table[kEndLevel + k] = {kSilenceDb, 0, k == 0 ? 1.0f : 0.0f};
        table[kStartRatio + k] = table[kEndRatio + k] = {0, 1200, static_cast<float>(k + 1)};
        table[kPartialOn + k] = kSwitch(k == 0);
    }
    table[kHold] = kSwitch(true);
    table[kReservedValue] = {0, 12, 10};
    table[kGain] = {kSilenceDb, 0, -6};
    table[kStartPhase] = table[kSecondChannelPhase] = {0, 360, 0};
    table[kOutputMode] = {0, 3, 0};
    table[kDcOffset] = {-100, 100, 0};
    table[kLogarithmicSweep] = {0, 12, 0};
    table[kSampleRate] = {0, 192000, 0};
    table[kReservedSwitch] = kSwitch(false);
    return table;
}();

bool IsLevel(int index) {
    return index >= kStartLevel && index < kEndLevel + kNumPartials;
}

/// Keeps a frequency above 0 Hz through all of its modulation.
void LimitModulation(float& frequencyHz, float& depthHz) {
    constexpr float kSmallestFrequencyHz = 1e-8f;
    frequencyHz = std::max(frequencyHz, kSmallestFrequencyHz);
    // The larger limit wins: 440 Hz allows a depth of 439 Hz, which leaves 1 Hz, and 50 Hz allows
    // 49.5 Hz, as 99 percent exceeds 49. The two limits meet at 100 Hz.
    depthHz = std::min(depthHz, std::max(frequencyHz - 1, 0.99f * frequencyHz));
}

// Works on a copy, so the stored end values come back into use once kHold is off.
detail::ToneParameters WithoutSweeps(detail::ToneParameters p) {
    p[kEndFrequency] = p[kStartFrequency];
    p[kEndModulationDepth] = p[kStartModulationDepth];
    p[kEndModulationRate] = p[kStartModulationRate];
    p[kEndShape] = p[kStartShape];
    for (int k = 0; k < kNumPartials; ++k) {
        p[kEndLevel + k] = p[kStartLevel + k];
        p[kEndRatio + k] = p[kStartRatio + k];
    }
    return p;
}

}  // namespace

TonesDSP::TonesDSP() : parameters_(kTable) {
    SampleRateDependentInitialization();
}

void TonesDSP::SetSampleRate(int rate) {
    if (rate > kFormats.highestRate) return;
    setup_.sampleRate = rate;
    SampleRateDependentInitialization();
}

void TonesDSP::SetParameter(int index, float value) {
    if (!detail::ToneParameters::IsValid(index) || !std::isfinite(value)) return;
    // Beyond its bounds, a rate would leave every frequency at one end.
    const ParameterInfo& rates = kTable[kSampleRate];
    if (index == kSampleRate && !(value >= rates.min && value <= rates.max)) return;
    // With every partial at the highest gain, the sum stays a finite float.
    if (IsLevel(index) || index == kGain) value = std::min(value, dsp::detail::kHighestGainDb);
    if (index == kStartShape || index == kEndShape) value = std::max(value, 0.0f);
    // The limit above is in dB, so it has to come before this conversion. From here on the value
    // is in the stored unit, as the comparison below needs.
    if (IsLevel(index)) value = static_cast<float>(DbToGain(double{value}));
    // An equal value ends here: it restarts nothing, and setting the same waveform again leaves
    // the shapes as they are.
    if (value == parameters_[index]) return;

    if (index == kSampleRate)
        RescaleFrequencies(SaturatingCast(value + 0.5));
    else
        parameters_[index] = value;
    if (index == kWaveform) SetupFlavor();
    setup_.parametersChanged = true;
}

float TonesDSP::GetParameter(int index) const {
    const float value = parameters_.Get(index);
    if (!IsLevel(index)) return value;
    return value > 0 ? GainToDb(value) : kSilenceDb;
}

void TonesDSP::Initialize() {
    SetRuntimeParams();
    setup_.initializePending = false;
}

void TonesDSP::Process(float** in, float** out, int frames) {
    // Returning before the flags are read keeps a pending restart for the first block that has a
    // duration.
    if (setup_.duration == 0) return;
    if (setup_.initializePending || setup_.parametersChanged) Initialize();
    if (!synth_) return;
    const kivaccelerate::DenormalGuard guard;
    synth_->Process(parameters_, in, out, setup_.channels, frames);
}

void TonesDSP::SampleRateDependentInitialization() {
    const auto rate = static_cast<float>(setup_.sampleRate);
    for (const Parameter index : kFrequencies) parameters_.SetBounds(index, kTable[index].min, 0.5f * rate);
    // Written directly and not through SetParameter(), so no flag is raised and a running synth is
    // not rebuilt for it.
    parameters_[kSampleRate] = rate;
}

void TonesDSP::RescaleFrequencies(int newRate) {
    if (newRate == setup_.sampleRate) return;
    const float oldNyquist = 0.5f * static_cast<float>(setup_.sampleRate);
    const float newNyquist = 0.5f * static_cast<float>(newRate);
    const int highest = setup_.sampleRate / 2;
    // Maps the range from min to the old Nyquist frequency linearly onto the one from min to the
    // new. From 48000 to 96000 Hz, a modulation depth of 100 Hz becomes 200 Hz; one of 15000 Hz
    // would become 30000 Hz, beyond the 24000 Hz still in force, and is held there.
    for (const Parameter index : kFrequencies) {
        const float min = parameters_.Info(index).min;
        const float hz = (parameters_[index] - min) * (newNyquist - min) / (oldNyquist - min) + min;
        parameters_[index] = hz > static_cast<float>(highest) ? oldNyquist : hz;
    }
}

void TonesDSP::SetupFlavor() {
    const int waveform = SaturatingCast(parameters_[kWaveform] + 0.5);
    if (waveform == kSine || waveform == kGeometric) parameters_[kStartShape] = parameters_[kEndShape] = 1;
    if (waveform == kTriangle || waveform == kPulse) parameters_[kStartShape] = parameters_[kEndShape] = 50;
}

void TonesDSP::SetRuntimeParams() {
    if (!setup_.CanRebuild()) return;
    const bool hold = parameters_.IsOn(kHold);
    // The limited values are written back, so GetParameter() shows them after a restart. With
    // kHold on, the end values are ignored and keep what was set.
    LimitModulation(parameters_[kStartFrequency], parameters_[kStartModulationDepth]);
    if (!hold) LimitModulation(parameters_[kEndFrequency], parameters_[kEndModulationDepth]);
    synth_.emplace(hold ? WithoutSweeps(parameters_) : parameters_, setup_.sampleRate,
                   static_cast<double>(setup_.duration));
    setup_.parametersChanged = false;
}

}  // namespace dsp::tones
