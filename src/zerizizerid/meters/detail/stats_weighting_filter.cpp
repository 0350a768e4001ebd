/*
 * Sets up three filter sections from the sample rate: a fixed bass shelf, a treble shelf and a
 * boost around 3400 Hz. The settings of the last two come from functions that return nothing at
 * low rates, and Start() then disables the section instead of loading coefficients.
 */
#include <zerizizerid/meters/detail/stats_weighting_filter.h>

#include <optional>

namespace dsp {
namespace {

struct Setting {
    float frequencyHz;
    float gainDb;
    float q = 1;
};

constexpr Setting kBassShelf{26, -16};
constexpr float kReserved = 0.1f;

std::optional<Setting> TrebleShelfAt(int sampleRate) {
    constexpr float kFullCutDb = -30;
    constexpr float kHighestCornerRatio = 0.44f;
    const auto rate = static_cast<float>(sampleRate);
    if (sampleRate <= 15909) return std::nullopt;
    // The cut grows from 0 dB at about 15909 Hz to the full 30 dB at 32000 Hz. At 24000 Hz it is
    // about 15.1 dB, with the corner at 10560 Hz.
    if (sampleRate < 32000)
        return Setting{kHighestCornerRatio * rate, kFullCutDb * (rate - 15909.0908f) / 16090.9091f};
    // The ratio falls from 0.44 to 0.25, so the corner reaches 25000 Hz at a rate of 100000 and
    // meets the constant used above that.
    if (sampleRate <= 100000)
        return Setting{rate * (kHighestCornerRatio - 0.19f * (rate - 32000) / 68000), kFullCutDb};
    return Setting{25000, kFullCutDb};
}

std::optional<Setting> PresenceAt(int sampleRate) {
    constexpr double kCentreHz = 3400;
    constexpr double kFullGainDb = 11;
    constexpr double kWidestQ = 0.9;
    if (sampleRate < 7000) return std::nullopt;
    const double gainDb = sampleRate >= 13000 ? kFullGainDb : kFullGainDb - 5.0 * (13000 - sampleRate) / 6000;
    // True for rates below 13052 Hz. The Q then rises so that centre + centre / Q stays at 0.55 of
    // the rate: at 8000 Hz it is 3400 / 1000 = 3.4. The lower limit of 7000 Hz keeps that divisor
    // positive.
    const bool nearNyquist = 1.1 * (sampleRate / 2) < kCentreHz / kWidestQ + kCentreHz;
    const double q = nearNyquist ? kCentreHz / (0.55 * sampleRate - kCentreHz) : kWidestQ;
    return Setting{static_cast<float>(kCentreHz), static_cast<float>(gainDb), static_cast<float>(q)};
}

void MakeHighShelf(fDeskFilter& filter, bool firstOrder) {
    filter.setDoublePrecision(true);
    filter.ShiftGears(fDeskFilter::kHighShelf, true, firstOrder);
}

template <class Filter>
void Start(Filter& filter, int sampleRate, const std::optional<Setting>& setting) {
    if (!setting) return filter.disable();
    filter.enable();
    filter.ClearState();
    filter.setStateVariable(false);
    filter.SetupCoefficients(static_cast<float>(sampleRate), setting->frequencyHz, setting->gainDb,
                             setting->q, kReserved, kReserved);
}

}  // namespace

StatsWeightingFilter::StatsWeightingFilter(int sampleRate) {
    MakeHighShelf(bassShelf_, true);
    MakeHighShelf(trebleShelf_, false);
    Start(bassShelf_, sampleRate, kBassShelf);
    Start(trebleShelf_, sampleRate, TrebleShelfAt(sampleRate));
    Start(presence_, sampleRate, PresenceAt(sampleRate));
}

// A section's copy constructor leaves its coefficients and history behind; assignment does not.
StatsWeightingFilter::StatsWeightingFilter(const StatsWeightingFilter& other) {
    *this = other;
}

}  // namespace dsp
