#pragma once

#include <kivaccelerate/complex_math.h>

#include <array>
#include <span>

namespace dsp::stretch::dezido {

/// Tells how abruptly the energy in the critical bands up to 3700 Hz changes from hop to hop.
class BandFlux {
public:
    /// For spectra of `fftSize` samples that lie `hop` samples apart. Starts from silence.
    void Init(float sampleRate, unsigned fftSize, unsigned hop);

    /// Takes the next spectrum. The result runs from 0 for a steady sound to 1 for an onset.
    float Next(std::span<const kivaccelerate::Complex_Float> spectrum);

private:
    static constexpr int kBands = 17;

    std::array<int, kBands + 1> edgeBins_{};
    std::array<float, kBands> energies_{};
    float fluxUnit_ = 1;
};

}  // namespace dsp::stretch::dezido
