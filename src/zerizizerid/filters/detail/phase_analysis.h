#pragma once

#include <span>
#include <vector>

namespace dsp::detail {

/// The unwrapped phase of a real spectrum, from which the filter's bulk delay can be taken out.
class PhaseAnalysis {
public:
    /// `spectrum` holds (real, imaginary) pairs from 0 Hz to the Nyquist frequency.
    explicit PhaseAnalysis(std::span<const float> spectrum);

    /// Removes the median slope and then the whole turns of the median offset. Spectra of fewer than nine
    /// bins give nothing to estimate from and stay as they are.
    void RemoveBulkDelay(unsigned numTaps);

    /// In radians, within [-pi, pi] unless `keepUnwrapped`.
    void WritePhase(float* phase, bool keepUnwrapped) const;

    /// In samples.
    void WritePhaseDelay(float* delay, unsigned fftSize) const;

private:
    bool IsReliable(std::size_t bin) const;
    template <class Measure>
    double MedianOverProbes(Measure measure) const;
    void RemoveSlopeOf(const std::vector<double>& curve);

    std::vector<double> magnitude_;
    std::vector<double> phase_;
};

/// Smooths with a raised cosine of 2 * halfWidth + 1 points, mirroring at both ends. The half-width is kept
/// below half the length, and a half-width of 0 doubles the input.
std::vector<double> SmoothRaisedCosine(std::span<const double> values, std::size_t halfWidth);

}  // namespace dsp::detail
