/*
 * Puts the settings of a six-band equaliser in front of a biquad bank that holds the bands and
 * does the filtering. The constructor turns the default set into band descriptions and hands the
 * bank a static design function. The setters for rate and channel count check their values here,
 * while the band setters and getters pass straight through to the bank. Process copies the input
 * to the output and lets the bank filter it there.
 */
#include <zerizizerid/eq/mastering_eq.h>

#include <kivaccelerate/copy.h>
#include <zerizizerid/filters/biquad_design.h>
#include <zerizizerid/utils/detail/format_range.h>

#include <algorithm>
#include <utility>

namespace dsp::MasteringEQ {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

using dsp::detail::BiquadBank;

constexpr BiquadBank::Voicing kVoicing{.design = MasteringEQ::CalculateIIRCoefficients,
                                       .flatWithoutGain = {true, true, true}};

BiquadBank::Bands BandsOf(const MasteringEQDefaultSet& set) {
    BiquadBank::Bands bands;
    for (unsigned i = 0; i < BiquadBank::kBands; ++i)
        bands[i] = {true, MasteringEQ::kPeaking, set.frequency[i], set.frequency[i], set.gain[i], set.q[i]};
    // Only the shape and the enabled flag of the outer bands differ from the rest. Their
    // frequency, gain and Q still come from the set, ready for when they are enabled.
    bands.front().shape = MasteringEQ::kLowShelf;
    bands.back().shape = MasteringEQ::kHighShelf;
    bands.front().enabled = bands.back().enabled = false;
    return bands;
}

float ShelfSlope(float q) {
    constexpr auto kFrom = MasteringEQ::kQRange;
    constexpr auto kTo = MasteringEQ::kShelfSlopeRange;
    // Maps Q linearly: 0.2 gives a slope of 0.1, 0.7 gives about 0.138 and 12 gives 1. There is no
    // clamp, so a Q outside the range gives a slope outside its range too.
    return kTo.min + (q - kFrom.min) / (kFrom.max - kFrom.min) * (kTo.max - kTo.min);
}

}  // namespace

MasteringEQ::MasteringEQ(float sampleRate, int channelCount, MasteringEQDefaultSet defaultSet)
    : defaultSet_(defaultSet),
      bank_(kVoicing, static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate)),
            BandsOf(defaultSet)) {
    SetChannelCount(channelCount);
}

MasteringEQ::MasteringEQ(const MasteringEQ& other) = default;
MasteringEQ::MasteringEQ(MasteringEQ&& other) : MasteringEQ(std::as_const(other)) {}
MasteringEQ::~MasteringEQ() = default;

void MasteringEQ::SetSampleRate(float sampleRate) {
    // Setting the present rate again is skipped, so it does not cost the bands their history.
    if (kFormats.HasRate(sampleRate) && sampleRate != bank_.SampleRate()) bank_.SetSampleRate(sampleRate);
}

void MasteringEQ::SetChannelCount(int channelCount) {
    if (kFormats.TooManyChannels(channelCount)) return;
    channelCount = std::max(channelCount, 0);
    const auto channels = static_cast<std::size_t>(std::max(channelCount, 0));
    // Rebuilds only for a different count, which spares the history and an allocation when the
    // host repeats itself.
    if (channels != bank_.Channels()) bank_.Rebuild(channels);
}

void MasteringEQ::SetFrequency(unsigned band, float frequency) {
    bank_.SetFrequency(band, frequency);
}

void MasteringEQ::SetGain(unsigned band, float gain) {
    bank_.SetGain(band, gain);
}

void MasteringEQ::SetQ(unsigned band, float q) {
    bank_.SetQ(band, q);
}

void MasteringEQ::SetBandShape(unsigned band, unsigned shape) {
    bank_.SetShape(band, shape, /*keepState=*/false);
}

void MasteringEQ::SetBandEnable(unsigned band, bool enabled) {
    bank_.SetEnabled(band, enabled);
}

float MasteringEQ::GetFrequency(unsigned band) const {
    return bank_.Band(band).frequency;
}

float MasteringEQ::GetGain(unsigned band) const {
    return bank_.Band(band).gain;
}

float MasteringEQ::GetQ(unsigned band) const {
    return bank_.Band(band).q;
}

unsigned MasteringEQ::GetBandShape(unsigned band) const {
    return bank_.Band(band).shape;
}

bool MasteringEQ::GetBandEnable(unsigned band) const {
    return bank_.Band(band).enabled;
}

void MasteringEQ::Process(unsigned frames, float** in, float** out) {
    // Both arrays need one pointer for each channel of the bank, with room for the given number of
    // frames. Without channels neither array is read.
    for (std::size_t channel = 0; channel < bank_.Channels(); ++channel)
        kivaccelerate::utility::Copy(frames, in[channel], out[channel]);
    bank_.ProcessInPlace(frames, out);
}

void MasteringEQ::Reset() {
    bank_.Reset();
}

void MasteringEQ::CalculateIIRCoefficients(double* coefficients, float sampleRate, unsigned shape,
                                           float frequency, float gain, float q) {
    const double hz = dsp::detail::DesignFrequency(frequency, sampleRate);
    // The buffer must hold six doubles. An unknown shape matches no case and leaves them as they
    // were, so the caller must not take them for a new design.
    switch (shape) {
        case kPeaking: return PeakingEQCoefficients(coefficients, sampleRate, hz, gain, q);
        case kLowShelf: return LowShelfCoefficients(coefficients, sampleRate, hz, gain, ShelfSlope(q));
        case kHighShelf: return HighShelfCoefficients(coefficients, sampleRate, hz, gain, ShelfSlope(q));
    }
}

}  // namespace dsp::MasteringEQ
