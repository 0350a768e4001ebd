/*
 * Puts six default bands into a biquad bank and passes settings and audio on to it. A changed rate
 * or layout does not adapt the bank but replaces it with a new default one, which drops the
 * caller's band settings. The bank is given CalculateIIRCoefficients() as its design function, so
 * the shape, frequency, gain and Q that the setters hand over come back here when it needs
 * coefficients.
 */
#include <zerizizerid/eq/parametric_eq.h>

#include <zerizizerid/filters/biquad_design.h>
#include <zerizizerid/utils/detail/format_range.h>

#include <utility>

namespace dsp::eq {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

using dsp::detail::BiquadBank;

constexpr ParametricEQ::Band DefaultBand(bool enabled, unsigned shape, float hz, float q) {
    return {.enabled = enabled, .shape = shape, .lastFrequency = hz, .frequency = hz, .q = q};
}

// The position in this list is the band index that the setters take.
constexpr BiquadBank::Bands kDefaultBands{
    DefaultBand(false, ParametricEQ::kHighPass, 30, 0.7f),
    DefaultBand(true, ParametricEQ::kPeaking, 180, 0.3f),
    DefaultBand(true, ParametricEQ::kPeaking, 520, 0.3f),
    DefaultBand(true, ParametricEQ::kPeaking, 1870, 0.3f),
    DefaultBand(true, ParametricEQ::kPeaking, 7400, 0.3f),
    DefaultBand(false, ParametricEQ::kLowPass, 10000, 0.7f),
};

}  // namespace

// bank_ is built from layout_.size(), so layout_ has to stay declared before it.
ParametricEQ::ParametricEQ(float sampleRate, const kivmediatypes::AudioChannelLayout& layout)
    : layout_(kFormats.LayoutOrNone(layout)),
      bank_(DefaultBank(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate)),
                        layout_.size())) {}

ParametricEQ::ParametricEQ(const ParametricEQ& other) = default;
ParametricEQ::ParametricEQ(ParametricEQ&& other) : ParametricEQ(std::as_const(other)) {}
ParametricEQ::~ParametricEQ() = default;

void ParametricEQ::SetSampleRate(float sampleRate) {
    // The same rate is left out because an update would restore the default bands.
    if (kFormats.HasRate(sampleRate) && sampleRate != bank_.SampleRate()) UpdateAudioConfig(sampleRate);
}

void ParametricEQ::SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout) {
    if (kFormats.TooManyChannels(layout.size()) || layout == layout_) return;
    // Stored first, since UpdateAudioConfig() sizes the new bank from it.
    layout_ = layout;
    UpdateAudioConfig(bank_.SampleRate());
}

void ParametricEQ::SetFrequency(unsigned band, float frequency) {
    bank_.SetFrequency(band, frequency);
}

void ParametricEQ::SetGain(unsigned band, float gain) {
    bank_.SetGain(band, gain);
}

void ParametricEQ::SetQ(unsigned band, float q) {
    bank_.SetQ(band, q);
}

void ParametricEQ::SetBandShape(unsigned band, unsigned shape) {
    bank_.SetShape(band, shape, /*keepState=*/true);
}

void ParametricEQ::SetBandEnable(unsigned band, bool enabled) {
    bank_.SetEnabled(band, enabled);
}

void ParametricEQ::ProcessInPlace(unsigned frames, float* const* channels) {
    bank_.ProcessInPlace(frames, channels);
}

void ParametricEQ::Reset() {
    bank_.Reset();
}

void ParametricEQ::UpdateAudioConfig(float sampleRate) {
    bank_ = DefaultBank(sampleRate, layout_.size());
}

BiquadBank ParametricEQ::DefaultBank(float sampleRate, std::size_t channels) {
    // The flags follow the order of Shape: of the three, just kPeaking is flat at zero gain, while
    // a low-pass or high-pass still filters.
    BiquadBank bank({.design = CalculateIIRCoefficients, .flatWithoutGain = {true, false, false}}, sampleRate,
                    kDefaultBands);
    bank.Rebuild(channels);
    return bank;
}

void ParametricEQ::CalculateIIRCoefficients(double* coefficients, float sampleRate, unsigned shape,
                                            float frequency, float gain, float q) {
    const double hz = dsp::detail::DesignFrequency(frequency, sampleRate);
    // A shape outside these three writes no coefficients.
    switch (shape) {
        case kPeaking: return PeakingEQCoefficients(coefficients, sampleRate, hz, gain, q);
        case kLowPass: return LowpassCoefficients(coefficients, sampleRate, hz, double{q});
        case kHighPass: return HighpassCoefficients(coefficients, sampleRate, hz, double{q});
    }
}

}  // namespace dsp::eq
