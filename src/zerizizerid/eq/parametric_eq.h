#pragma once

#include <kivcore/export.h>
#include <kivcore/ref_counted.h>
#include <kivcore/value_range.h>
#include <kivmediatypes/channel_layout.h>
#include <zerizizerid/eq/detail/biquad_bank.h>

namespace dsp::eq {

/// A six-band equaliser of bells, low-passes and high-passes, the same on every channel.
///
/// Band 0 starts as a disabled high-pass at 30 Hz and band 5 as a disabled low-pass at 10 kHz, both of Q 0.7.
/// Bands 1 to 4 are flat bells of Q 0.3 at 180, 520, 1870 and 7400 Hz. A new rate or layout restores these.
///
/// Settings act from the next sample, without smoothing. A disabled or flat band is skipped and keeps its
/// history frozen. From half the rate up a high-pass is silent and the other shapes pass everything. A band
/// index of 6 or more is ignored; a value that gives no filter is stored, and the previous filter stays.
///
/// No latency. Only construction and a new rate or layout allocate. One thread at a time, which includes
/// copies: a copy shares its filters with its source until either gets a new rate or layout.
class ZERIZIZERID_API ParametricEQ : public kivcore::utility::RefCountedObject {
public:
    using Band = dsp::detail::EqBand;
    enum Shape : unsigned { kPeaking = 0, kLowPass = 1, kHighPass = 2 };

    /// The valid input. The setters do not clamp.
    static constexpr kivcore::value_range<float> kFrequencyRange{20, 20000};
    static constexpr kivcore::value_range<float> kGainRange{-30, 15};
    static constexpr kivcore::value_range<float> kQRange{0.2f, 12};

    ParametricEQ(float sampleRate, const kivmediatypes::AudioChannelLayout& layout);
    ParametricEQ(const ParametricEQ& other);

    /// Copies, so the source keeps its state.
    ParametricEQ(ParametricEQ&& other);
    ParametricEQ& operator=(const ParametricEQ&) = delete;
    ~ParametricEQ() override;

    /// It runs 1 Hz to 768 kHz and 1 to 1024 channels: each of these refuses a value beyond those and keeps
    /// its own, but takes an empty layout as none; the constructor takes 44.1 kHz or no channels in its
    /// place.
    void SetSampleRate(float sampleRate);
    void SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout);

    /// In Hz. A move of 0.3 decades (about an octave) or more clears the band's history.
    void SetFrequency(unsigned band, float frequency);

    /// In dB. Only bells use it.
    void SetGain(unsigned band, float gain);
    void SetQ(unsigned band, float q);
    void SetBandShape(unsigned band, unsigned shape);
    void SetBandEnable(unsigned band, bool enabled);

    /// `channels` holds one pointer for each entry of the layout. A NaN, an infinity or a sample beyond 2^20
    /// in magnitude counts as silence.
    void ProcessInPlace(unsigned frames, float* const* channels);

    /// Forgets the history and keeps the settings.
    void Reset();

private:
    void UpdateAudioConfig(float sampleRate);
    static dsp::detail::BiquadBank DefaultBank(float sampleRate, std::size_t channels);
    static void CalculateIIRCoefficients(double* coefficients, float sampleRate, unsigned shape,
                                         float frequency, float gain, float q);

    kivmediatypes::AudioChannelLayout layout_;
    dsp::detail::BiquadBank bank_;
};

}  // namespace dsp::eq
