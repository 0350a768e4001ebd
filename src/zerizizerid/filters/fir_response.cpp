/*
 * Measures the magnitude, phase and delays of a set of taps. Each analysis first has the taps
 * copied, padded and transformed into the shared scratch, gives up if the size is unregistered,
 * and then reads the bins from there. The results stay in that scratch only until the next
 * operation that uses it.
 */
#include <zerizizerid/filters/fir.h>

#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/copy.h>
#include <zerizizerid/fft/unwrap_phase.h>
#include <zerizizerid/filters/detail/phase_analysis.h>

#include <algorithm>
#include <cmath>

namespace dsp {
namespace {

/// Gives a bin without signal the phase 0.
constexpr float kPhaseBias = 1e-6f;

/// The power at which a bin's group delay is half its own and half the fallback.
constexpr double kFallbackPower = 1e-6;

}  // namespace

FIR::RealTransform* FIR::TransformTaps(const float* taps, unsigned numTaps, unsigned fftSize) {
    const auto index = getFFTStateIndex(fftSize);
    if (!index) return nullptr;
    // Taps beyond the transform size are ignored.
    const unsigned used = std::min(numTaps, fftSize);
    kivaccelerate::utility::Copy(used, taps, time_.data());
    // With as many taps as samples this clears nothing, and the index still lies within the
    // buffer, which is 2 floats longer than the largest transform.
    kivaccelerate::utility::Zero(fftSize - used, &time_[used]);
    fftStates_[*index].Forward(time_.data(), spectrum_.data());
    return &fftStates_[*index];
}

void FIR::GetFreqResp(const float* taps, unsigned numTaps, unsigned fftSize, float* magnitude, float* phase,
                      bool keepUnwrapped, float* delay) {
    if (!TransformTaps(taps, numTaps, fftSize)) return;
    const std::size_t binCount = fftSize / 2 + 1;
    // The taps were copied into the scratch beforehand, so writing the magnitude over them does no
    // harm.
    if (magnitude)
        kivaccelerate::utility::Magnitude(binCount, kivaccelerate::AsComplex(spectrum_.data()), magnitude);
    // Returning here spares callers who want only the magnitude the phase analysis and its
    // allocations.
    if (!phase && !delay) return;

    detail::PhaseAnalysis analysis({spectrum_.data(), 2 * binCount});
    // Comes before both outputs, so the phase and the phase delay are relative to the same bulk
    // delay.
    analysis.RemoveBulkDelay(numTaps);
    if (phase) analysis.WritePhase(phase, keepUnwrapped);
    if (delay) analysis.WritePhaseDelay(delay, fftSize);
}

void FIR::RunGetFreqResp(const float* taps, unsigned numTaps, unsigned fftSize, float* magnitude,
                         float* phase, bool keepUnwrapped) {
    FIR({fftSize}, {}).GetFreqResp(taps, numTaps, fftSize, magnitude, phase, keepUnwrapped, nullptr);
}

void FIR::GetPhaseResponse(const float* taps, unsigned numTaps, unsigned fftSize, float* phase, bool unwrap) {
    if (!TransformTaps(taps, numTaps, fftSize)) return;
    const unsigned binCount = fftSize / 2 + 1;
    const auto* bins = kivaccelerate::AsComplex(spectrum_.data());
    // The angles lie within -pi to pi; unwrapping then works on them in place.
    for (unsigned bin = 0; bin < binCount; ++bin)
        phase[bin] = std::atan2(bins[bin].imag(), bins[bin].real() + kPhaseBias);
    if (unwrap) utils::UnwrapPhase(binCount, phase);
}

// The group delay is the real part of DFT(n h[n]) / DFT(h[n]).
void FIR::GetGroupDelay(const float* taps, unsigned numTaps, unsigned fftSize, float* delay, float fallback) {
    RealTransform* const transform = TransformTaps(taps, numTaps, fftSize);
    if (!transform) return;
    // Relies on TransformTaps() having left the padded taps in time_. The samples beyond these are
    // already 0.
    for (unsigned n = 0; n < std::min(numTaps, fftSize); ++n) time_[n] *= static_cast<float>(n);
    // The ramped bins go to a buffer of their own because the plain ones are still needed for the
    // division.
    transform->Forward(time_.data(), rampSpectrum_.data());

    for (unsigned bin = 0; bin <= fftSize / 2; ++bin) {
        const std::complex<double> plain{kivaccelerate::AsComplex(spectrum_.data())[bin]};
        const std::complex<double> ramped{kivaccelerate::AsComplex(rampSpectrum_.data())[bin]};
        // The real part of the quotient is the real part of ramped times the conjugate of plain,
        // over the power of plain. The small term added to both sides blends in the fallback: for
        // a pure delay of 3 samples and a fallback of 0, a bin of power 1 reads almost 3, one of
        // power 1e-6 reads 1.5, and an empty one reads 0.
        const double cross =
            ramped.real() * plain.real() + fallback * kFallbackPower + ramped.imag() * plain.imag();
        // The added term also keeps the divisor above 0 for a bin without signal.
        const double power = plain.real() * plain.real() + kFallbackPower + plain.imag() * plain.imag();
        delay[bin] = static_cast<float>(cross / power);
    }
}

}  // namespace dsp
