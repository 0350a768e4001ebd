#pragma once

#include <kivaccelerate/fft.h>
#include <kivaccelerate/row_sums.h>
#include <zerizizerid/denoise/detail/remover/bin_math.h>

#include <array>
#include <vector>

namespace dsp::denoise {

/// Below this stability a band counts as steady.
inline constexpr float kStabilityThreshold = 0.1f;

/// Tells noise from signal by how each band's magnitude has moved over the last 64 frames. Noise has a flat
/// modulation spectrum and a steady slow level. Only construction allocates.
class ModulationAnalyzer {
public:
    explicit ModulationAnalyzer(std::size_t bands);

    /// Takes one frame. Every eighth call renews the results and returns true.
    bool Add(const double* magnitude);

    /// Low for noise. 0 until the first analysis, and positive from then on.
    std::span<const float> Noisiness() const { return noisiness_; }

    /// The relative fluctuation of the slow level: low when steady.
    std::span<const float> Stability() const { return stability_; }

private:
    static constexpr int kLength = 64;
    static constexpr int kModulationBins = kLength / 2;
    static constexpr int kFramesPerAnalysis = 8;
    static constexpr int kLevelsKept = 12;

    using Rows = std::vector<FloatBins>;

    void Record(const double* magnitude);
    void MeasureSlowLevel();
    void MeasureModulationSpectrum();
    void UpdateStability();
    void UpdateNoisiness();
    const float* ModulationRow(int bin) const { return modSpectrum_.data() + bin * bands_; }
    void AverageRows(std::span<const float* const> rows);
    void AddSquaredDeviations(std::span<const float* const> rows);
    void FinishRelativeDeviation(float degreesOfFreedom, float meanExponent);

    std::size_t bands_;
    bool started_ = false;
    int writeIndex_ = 0;
    int ringIndex_ = 0;

    std::array<float, 2 * kLength> windowTwice_;  ///< So that any rotation of it is contiguous.
    std::array<float, kLength> window_, windowedCosine_, windowedSine_;

    BinLowPass magnitudeLowPass_;
    Rows history_;           ///< A ring of frames.
    Rows fluctuation_;       ///< A ring of frames, like the history.
    FloatBins modSpectrum_;  ///< Rows of bands, one for each modulation bin.
    Rows levelRing_;
    FloatBins dcMagnitude_, firstMagnitude_, stability_, noisiness_;

    Bins lowPassed_;
    FloatBins projections_;  ///< Rows of bands: the history weighted by the window, its cosine and sine.
    FloatBins mean_, deviation_, work_;
};

}  // namespace dsp::denoise
