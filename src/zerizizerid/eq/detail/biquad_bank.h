#pragma once

#include <kivaccelerate/iir_state.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dsp::detail {

/// The settings of one equaliser band.
struct EqBand {
    bool enabled = false;
    std::uint32_t shape = 0;
    float lastFrequency = 0;  ///< Equal to `frequency` between calls.
    float frequency = 0;      ///< Hz.
    float gain = 0;           ///< dB.
    float q = 0;
    bool flat = false;  ///< The band would change nothing, so it is skipped.
};

/// `frequency` as the biquad designs should see it. Exactly half the rate would put a double pole on the unit
/// circle, so it counts as above.
double DesignFrequency(float frequency, float sampleRate);

/// Six bands of one biquad each, for any number of channels. A copy shares its filters with its source until
/// either calls Rebuild(). The setters ignore a band that does not exist.
class BiquadBank {
public:
    static constexpr unsigned kBands = 6;
    static constexpr unsigned kShapes = 3;
    using Bands = std::array<EqBand, kBands>;

    /// What tells one equaliser from another.
    struct Voicing {
        void (*design)(double* coefficients, float rate, unsigned shape, float hz, float gainDb, float q);
        std::array<bool, kShapes> flatWithoutGain;
    };

    /// No channels until Rebuild(). The `flat` flags are derived.
    BiquadBank(const Voicing& voicing, float sampleRate, const Bands& bands);

    /// Makes new filters, which start from silence.
    void Rebuild(std::size_t channels);

    /// Redesigns every band, and clears its history.
    void SetSampleRate(float sampleRate);
    float SampleRate() const { return sampleRate_; }
    std::size_t Channels() const { return filters_.size(); }

    void SetFrequency(unsigned band, float hz);
    void SetGain(unsigned band, float gainDb);
    void SetQ(unsigned band, float q);
    void SetShape(unsigned band, unsigned shape, bool keepState);
    void SetEnabled(unsigned band, bool enabled);

    /// All zeros for a band that does not exist.
    EqBand Band(unsigned band) const { return band < kBands ? bands_[band] : EqBand{}; }

    void ProcessInPlace(unsigned frames, float* const* channels);
    void Reset();

private:
    using Biquad = kivaccelerate::IIRState_Double;
    using Coefficients = std::array<double, 6>;

    bool Design(const EqBand& band, Coefficients& coefficients) const;
    void Update(unsigned band, bool keepState);
    void RestartBands();

    Voicing voicing_;
    float sampleRate_;
    Bands bands_;
    std::vector<std::array<std::shared_ptr<Biquad>, kBands>> filters_;  ///< [channel][band]
};

}  // namespace dsp::detail
