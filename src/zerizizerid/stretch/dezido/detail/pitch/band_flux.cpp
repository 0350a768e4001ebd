/*
 * Adds up the energy in each band of a spectrum, sets its change since the previous call against
 * the sum of the old and new energy, and maps the total over the bands to a ramp. Init() places
 * the band edges and zeroes the stored energies. Each Next() replaces those energies, so spectra
 * must arrive in time order.
 */
#include <zerizizerid/stretch/dezido/detail/pitch/band_flux.h>

#include <kivaccelerate/statistics.h>
#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>
#include <zerizizerid/stretch/dezido/detail/transient/bark_bands.h>

#include <algorithm>

namespace dsp::stretch::dezido {
namespace {

constexpr float kTinyEnergy = 1e-9f;
constexpr float kSteadyFlux = 0.5f;
constexpr float kOnsetFlux = 2;

}  // namespace

void BandFlux::Init(float sampleRate, unsigned fftSize, unsigned hop) {
    const auto size = static_cast<float>(fftSize);
    for (std::size_t edge = 0; edge < edgeBins_.size(); ++edge) {
        // Edges above half the sample rate stop at bin fftSize / 2, which leaves the bands up
        // there empty instead of reading past the spectrum.
        edgeBins_[edge] = std::min(RoundToInt32(size * utility::kBarkBandEdges[edge] / sampleRate),
                                   static_cast<int>(fftSize / 2));
    }
    energies_.fill(0);
    // A hop of 256 in 1024 samples gives 4.25, so the ramp in Next() runs from a total of 2.125 to
    // one of 8.5.
    fluxUnit_ = static_cast<float>(hop) * kBands / size;
}

float BandFlux::Next(std::span<const kivaccelerate::Complex_Float> spectrum) {
    float flux = 0;
    for (int band = 0; band < kBands; ++band) {
        const auto* parts = reinterpret_cast<const float*>(&spectrum[edgeBins_[band]]);
        // Two floats per bin. The bin at the upper edge belongs to the next band.
        const int count = 2 * (edgeBins_[band + 1] - edgeBins_[band]);
        const float energy = kivaccelerate::utility::DotProduct(count, parts, parts);
        const float before = std::exchange(energies_[band], energy);
        // The tiny term keeps a band that stays silent from dividing by zero.
        flux += WeighChange(energy - before) / (before + kTinyEnergy + energy);
    }
    return LinearRamp(flux / fluxUnit_, kSteadyFlux, kOnsetFlux);
}

}  // namespace dsp::stretch::dezido
