#pragma once

#include <zerizizerid/eq/parametric.h>
#include <zerizizerid/utils/indexed_parameters.h>

#include <bitset>

namespace dsp::detail {

/// Where the parameters of one bell of Parametric are.
struct BellIndices {
    constexpr explicit BellIndices(int band)
        : frequency(Parametric::kBandFrequency + band * Parametric::kBandStride),
          q(Parametric::kBandQ + band * Parametric::kBandStride),
          gain(Parametric::kBandGain + band * Parametric::kBandStride),
          on(Parametric::kBandOn + band * Parametric::kBandStride),
          bandwidth(Parametric::kBandwidth + band) {}

    int frequency, q, gain, on, bandwidth;
};

/// The parameters of Parametric, and the rules that tie them to each other and to the sample rate.
class ParametricSettings {
public:
    using Parameters = IndexedParameters<Parametric::kParameterCount>;

    ParametricSettings();

    /// Returns whether it raised the index's flag in `changed`.
    bool Set(int index, float value);

    void SetSampleRate(int sampleRate);
    int SampleRate() const { return sampleRate_; }
    const Parameters& Values() const { return values_; }

    template <class... Index>
    bool AnyChanged(Index... index) const {
        return (changed[static_cast<std::size_t>(index)] || ...);
    }

    std::bitset<Parametric::kParameterCount> changed;

private:
    void KeepBellsConsistent(int changedIndex);
    void RescaleFrequencies(int newRate);

    Parameters values_;
    int sampleRate_ = 44100;
};

}  // namespace dsp::detail
