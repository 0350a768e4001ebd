/*
 * Filters each channel through up to six biquads in series and redesigns a band whenever one of
 * its settings changes. The settings are common to all channels, while each channel has its own
 * filter, with its own history, for every band; Update() carries the settings over to the filters.
 * Settings made before Rebuild() are stored and take effect when it creates the filters.
 */
#include <zerizizerid/eq/detail/biquad_bank.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <cmath>

namespace dsp::detail {
namespace {

/// After a jump of about an octave or more, the old history would ring loudly through the new filter.
constexpr float kLargestGlideDecades = 0.3f;

bool IsPositive(float value) {
    // A NaN fails the first comparison, an infinity the second test.
    return value > 0 && std::isfinite(value);
}

}  // namespace

double DesignFrequency(float frequency, float sampleRate) {
    return frequency == sampleRate / 2 ? sampleRate : frequency;
}

BiquadBank::BiquadBank(const Voicing& voicing, float sampleRate, const Bands& bands)
    : voicing_(voicing), sampleRate_(sampleRate), bands_(bands) {
    RestartBands();
}

void BiquadBank::Rebuild(std::size_t channels) {
    // Passes the signal unchanged, which a new filter goes on doing for as long as its band's
    // settings yield no usable design.
    constexpr Coefficients kIdentity{1, 0, 0, 1, 0, 0};
    decltype(filters_) filters(channels);
    for (auto& channel : filters)
        for (auto& filter : channel) filter = std::make_shared<Biquad>(2, kIdentity);
    // The filters are built aside, so a failed allocation leaves the old ones in place. The swap
    // replaces pointers, so a copy of this bank keeps the filters it shared.
    filters_.swap(filters);
    RestartBands();
}

void BiquadBank::SetSampleRate(float sampleRate) {
    sampleRate_ = sampleRate;
    RestartBands();
}

void BiquadBank::SetFrequency(unsigned band, float hz) {
    if (band >= kBands) return;
    // Must be computed before the next line overwrites the last frequency. From 1000 to 1900 Hz is
    // 0.28 decades and keeps the history; to 2000 Hz is 0.301 and clears it. A value of 0 or below
    // gives an infinity or a NaN, which also clears it.
    const float decades = std::abs(std::log10(hz) - std::log10(bands_[band].lastFrequency));
    bands_[band].frequency = bands_[band].lastFrequency = hz;
    Update(band, decades < kLargestGlideDecades);
}

void BiquadBank::SetGain(unsigned band, float gainDb) {
    if (band >= kBands) return;
    bands_[band].gain = gainDb;
    Update(band, true);
}

void BiquadBank::SetQ(unsigned band, float q) {
    if (band >= kBands) return;
    bands_[band].q = q;
    Update(band, true);
}

void BiquadBank::SetShape(unsigned band, unsigned shape, bool keepState) {
    if (band >= kBands) return;
    bands_[band].shape = shape;
    Update(band, keepState);
}

void BiquadBank::SetEnabled(unsigned band, bool enabled) {
    // Needs no Update(), which keeps the taps of disabled bands current too.
    if (band < kBands) bands_[band].enabled = enabled;
}

void BiquadBank::ProcessInPlace(unsigned frames, float* const* channels) {
    static_assert(kBands <= Biquad::kMaxSeries);
    const kivaccelerate::DenormalGuard guard;
    // Comes before the filters because a NaN that entered their feedback would stay in the
    // history.
    SilenceBadSamples(channels, filters_.size(), frames);
    for (std::size_t channel = 0; channel < filters_.size(); ++channel) {
        std::array<Biquad*, kBands> active{};
        std::size_t count = 0;
        for (unsigned band = 0; band < kBands; ++band)
            if (bands_[band].enabled && !bands_[band].flat) active[count++] = filters_[channel][band].get();
        if (count > 0)
            Biquad::ProcessInSeries({active.data(), count}, frames, channels[channel], channels[channel]);
    }
}

void BiquadBank::Reset() {
    for (auto& channel : filters_)
        for (auto& filter : channel) filter->Clear();
}

bool BiquadBank::Design(const EqBand& band, Coefficients& coefficients) const {
    if (band.shape >= kShapes || !IsPositive(band.frequency) || !IsPositive(band.q)) return false;
    if (!std::isfinite(band.gain)) return false;
    voicing_.design(coefficients.data(), sampleRate_, band.shape, band.frequency, band.gain, band.q);
    // Finite settings can still overflow within the design, so the result is checked as well.
    return std::ranges::all_of(coefficients, [](double value) { return std::isfinite(value); });
}

void BiquadBank::Update(unsigned band, bool keepState) {
    EqBand& settings = bands_[band];
    // The shape is an index here, so an unknown one leaves the flag as it was.
    if (settings.shape < kShapes)
        settings.flat = voicing_.flatWithoutGain[settings.shape] && settings.gain == 0;

    Coefficients coefficients{};
    const bool designed = Design(settings, coefficients);
    for (auto& channel : filters_) {
        // Without a usable design the filters keep their previous taps, though the band already
        // holds the new settings.
        if (designed) channel[band]->SetTaps(coefficients);
        if (!keepState) channel[band]->Clear();
    }
}

void BiquadBank::RestartBands() {
    for (unsigned band = 0; band < kBands; ++band) Update(band, false);
}

}  // namespace dsp::detail
