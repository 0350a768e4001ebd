/*
 * Holds the parameter values with their defaults and bounds, and keeps dependent values in step.
 * Set() stores a value, adjusts the bell that it belongs to and raises one flag, which the filter
 * update reads later. SetSampleRate() is what changes the rate and the frequency bounds; setting
 * the sample-rate parameter only moves the frequencies. Bell frequency, Q and bandwidth are tied
 * by bandwidth = frequency / Q.
 */
#include <zerizizerid/eq/detail/parametric_settings.h>

#include <algorithm>

namespace dsp::detail {
namespace {

using enum Parametric::Parameter;

// Also the fixed point of RescaleFrequencies(): a frequency here stays here at any rate.
constexpr float kLowestHz = 20;
constexpr kivcore::value_range<float> kWidthRange{0.0001f, 10000};

// The parameters whose upper bound follows the sample rate. A frequency left out of this list
// would be neither bounded nor rescaled.
constexpr int kFrequencies[] = {kLowShelfFrequency,       kHighShelfFrequency,      BellIndices(0).frequency,
                                BellIndices(1).frequency, BellIndices(2).frequency, BellIndices(3).frequency,
                                BellIndices(4).frequency, kHighPassFrequency,       kLowPassFrequency};

constexpr ParameterInfo Frequency(float hz) {
    return {kLowestHz, 22050, hz};
}

constexpr ParameterInfo Switch(bool on) {
    return {-0.5f, 1.49f, on ? 1.0f : 0.0f, ParameterKind::kSwitch};
}

// Built at compile time. The default bandwidths already satisfy the bell rule: 800 Hz at a Q of 2
// gives 400 Hz.
constexpr auto kTable = [] {
    constexpr ParameterInfo kGain{-48, 48, 0};
    constexpr float kBellHz[] = {50, 200, 800, 3200, 12800};
    constexpr float kBellQ = 2;

    ParameterTable<Parametric::kParameterCount> table;
    for (int band = 0; band < Parametric::kBands; ++band) {
        const BellIndices bell(band);
        table[bell.frequency] = Frequency(kBellHz[band]);
        table[bell.q] = {kWidthRange.min, kWidthRange.max, kBellQ};
        table[bell.gain] = kGain;
        table[bell.on] = Switch(true);
        table[bell.bandwidth] = {kWidthRange.min, kWidthRange.max, kBellHz[band] / kBellQ};
    }
    table[kLowShelfFrequency] = Frequency(40);
    table[kHighShelfFrequency] = Frequency(18000);
    table[kLowShelfGain] = table[kHighShelfGain] = kGain;
    table[kLowShelfOn] = table[kHighShelfOn] = Switch(true);
    table[kLowShelfSecondOrder] = table[kHighShelfSecondOrder] = table[kStateVariable] = Switch(false);
    table[kHighPassFrequency] = Frequency(20);
    table[kLowPassFrequency] = Frequency(20000);
    table[kHighPassOn] = table[kLowPassOn] = Switch(false);
    table[kHighPassOrder] = table[kLowPassOrder] = {1, 8, 4};
    table[kOutputGain] = {-96, 48, 0};
    table[kKeepQ] = {-0.5f, 1.49f, 1};
    table[kSampleRate] = {0, 192000, 44100};
    table[kBypass] = table[kReserved] = {0, 1, 0};
    return table;
}();

}  // namespace

ParametricSettings::ParametricSettings() : values_(kTable) {}

// Only the index passed in is flagged, even when a bell's Q or bandwidth changes with it. A switch
// is flagged even if storing it reports false; other parameters then stop here.
bool ParametricSettings::Set(int index, float value) {
    if (!values_.IsValid(index)) return false;
    if (index == kSampleRate) {
        RescaleFrequencies(RoundHalfUp(double{values_.Info(index).OrMidpoint(value)}));
        return false;
    }
    if (!values_.Set(index, value) && values_.Info(index).kind != ParameterKind::kSwitch) return false;
    KeepBellsConsistent(index);
    changed.set(static_cast<std::size_t>(index));
    return true;
}

// Raises no flags. Bounds and values move together so that no frequency stays above half the new
// rate: at 32000 Hz, a low-pass at 20000 drops to 16000.
void ParametricSettings::SetSampleRate(int sampleRate) {
    sampleRate_ = sampleRate;
    values_[kSampleRate] = static_cast<float>(sampleRate);
    const float nyquist = values_[kSampleRate] / 2;
    for (const int index : kFrequencies) {
        values_.SetBounds(index, kLowestHz, nyquist);
        values_[index] = std::min(values_[index], nyquist);
    }
}

// The value just changed wins and one of the other two follows. Take 800 Hz, Q 2, bandwidth 400:
// moving to 1600 Hz gives a bandwidth of 800 if Q is kept, or else a Q of 4. An index that belongs
// to no bell changes nothing.
void ParametricSettings::KeepBellsConsistent(int changedIndex) {
    for (int band = 0; band < Parametric::kBands; ++band) {
        const BellIndices bell(band);
        const float hz = values_[bell.frequency];
        float& q = values_[bell.q];
        float& bandwidth = values_[bell.bandwidth];
        if (changedIndex == bell.q)
            bandwidth = hz / q;
        else if (changedIndex == bell.bandwidth)
            q = hz / bandwidth;
        else if (changedIndex == bell.frequency && values_.IsOn(kKeepQ))
            bandwidth = kWidthRange.Clamp(hz / q);
        else if (changedIndex == bell.frequency)
            q = kWidthRange.Clamp(hz / bandwidth);
    }
}

// Maps the span from 20 Hz to half the old rate linearly onto the span up to half the new one.
// From 44100 to 88200, 1000 Hz becomes about 1981 Hz. Results are capped at half the old rate,
// because `sampleRate_` and the bounds still belong to it here.
void ParametricSettings::RescaleFrequencies(int newRate) {
    const float oldNyquist = static_cast<float>(sampleRate_) / 2;
    const float newNyquist = static_cast<float>(newRate) / 2;
    // The last test avoids a division by zero: at a rate of 40 the old span is empty.
    if (newRate < 1 || newRate == sampleRate_ || oldNyquist == kLowestHz) return;
    for (const int index : kFrequencies) {
        const float hz =
            (values_[index] - kLowestHz) * (newNyquist - kLowestHz) / (oldNyquist - kLowestHz) + kLowestHz;
        const bool tooHigh = hz > static_cast<float>(sampleRate_ / 2);
        values_[index] = tooHigh ? oldNyquist : hz;
        if (tooHigh) KeepBellsConsistent(index);
    }
}

}  // namespace dsp::detail
