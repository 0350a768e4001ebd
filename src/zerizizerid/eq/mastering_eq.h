#pragma once

#include <kivcore/export.h>
#include <kivcore/ref_counted.h>
#include <kivcore/value_range.h>
#include <zerizizerid/eq/detail/biquad_bank.h>

namespace dsp::MasteringEQ {

/// The settings that the six bands of a MasteringEQ start with.
struct ZERIZIZERID_API MasteringEQDefaultSet {
    float frequency[6] = {30, 180, 520, 1870, 7400, 15000};  ///< Hz.
    float gain[6] = {0, 0, 0, 0, 0, 0};                      ///< dB.
    float q[6] = {0.7f, 0.3f, 0.3f, 0.3f, 0.3f, 0.7f};
};

/// A six-band equaliser of bells and shelves, the same on every channel.
///
/// Band 0 starts as a disabled low shelf, band 5 as a disabled high shelf and the others as enabled bells.
/// A shelf has its set gain at its frequency, so its plateau reaches twice that gain in dB.
///
/// Settings act from the next sample, without smoothing. A band that is disabled or at 0 dB is skipped and
/// keeps its history frozen; one at half the rate or above passes everything. A band index of 6 or more is
/// ignored (getters give 0); a value that gives no filter is stored, and the previous filter stays.
///
/// No latency. Only construction and a new channel count allocate. One thread at a time, which includes
/// copies: a copy shares its filters with its source until either gets a new channel count.
class ZERIZIZERID_API MasteringEQ : public kivcore::utility::RefCountedObject {
public:
    enum Shape : unsigned { kPeaking = 0, kLowShelf = 1, kHighShelf = 2 };

    /// The valid input. The setters do not clamp. For a shelf, the Q range maps linearly onto the slopes.
    static constexpr kivcore::value_range<float> kFrequencyRange{20, 20000};
    static constexpr kivcore::value_range<float> kGainRange{-30, 15};
    static constexpr kivcore::value_range<float> kQRange{0.2f, 12};
    static constexpr kivcore::value_range<float> kShelfSlopeRange{0.1f, 1};

    MasteringEQ(float sampleRate, int channelCount, MasteringEQDefaultSet defaultSet);
    MasteringEQ(const MasteringEQ& other);

    /// Copies, so the source keeps its state.
    MasteringEQ(MasteringEQ&& other);
    MasteringEQ& operator=(const MasteringEQ&) = delete;
    ~MasteringEQ() override;

    /// A change of either keeps the settings and clears the history. It runs 1 Hz to 768 kHz and 1 to 1024
    /// channels: each of these refuses a value beyond those and keeps its own, but takes a channel count of 0
    /// or less as none; the constructor takes 44.1 kHz or no channels in its place.
    void SetSampleRate(float sampleRate);
    void SetChannelCount(int channelCount);

    /// In Hz. A move of 0.3 decades (about an octave) or more clears the band's history.
    void SetFrequency(unsigned band, float frequency);
    void SetGain(unsigned band, float gain);
    void SetQ(unsigned band, float q);

    /// Clears the band's history, even when the shape stays.
    void SetBandShape(unsigned band, unsigned shape);
    void SetBandEnable(unsigned band, bool enabled);

    float GetFrequency(unsigned band) const;
    float GetGain(unsigned band) const;
    float GetQ(unsigned band) const;
    unsigned GetBandShape(unsigned band) const;
    bool GetBandEnable(unsigned band) const;

    /// The set given at construction.
    MasteringEQDefaultSet GetDefaultSet() const { return defaultSet_; }

    /// `out` may be `in`. A NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence.
    void Process(unsigned frames, float** in, float** out);
    unsigned GetSystemDelay() const { return 0; }

    /// Forgets the history and keeps the settings.
    void Reset();

    /// Writes b0, b1, b2, a0, a1, a2 of one band, or nothing for an unknown shape.
    static void CalculateIIRCoefficients(double* coefficients, float sampleRate, unsigned shape,
                                         float frequency, float gain, float q);

private:
    MasteringEQDefaultSet defaultSet_;
    dsp::detail::BiquadBank bank_;
};

}  // namespace dsp::MasteringEQ
