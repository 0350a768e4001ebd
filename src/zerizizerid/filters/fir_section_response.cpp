/*
 * Fills float gain tables for FFT bins 0 to fftSize / 2 from a cascade of filter sections, analog
 * or digital. With `multiply` the cascade is applied on top of the gains already in `out`.
 */
#include <zerizizerid/filters/fir.h>

#include <zerizizerid/filters/analog_design.h>
#include <zerizizerid/filters/iir_filter.h>

#include <numbers>

namespace dsp {
namespace {

constexpr unsigned kSectionOrder = 2;
constexpr std::size_t kCoefficientsPerSection = 6;

}  // namespace

// `out` needs fftSize / 2 + 1 entries. With 1024 points at 48000 Hz, bin 512 reads the response at
// 24000 Hz. A `count` of 0 leaves the gain at 1.
void FIR::BuildAnalogFreqResp(const double* sections, unsigned count, float* out, unsigned fftSize,
                              float sampleRate, bool multiply) const {
    for (unsigned bin = 0; bin <= fftSize / 2; ++bin) {
        const float hz = static_cast<float>(bin) * sampleRate / static_cast<float>(fftSize);
        double gain = 1;
        for (unsigned section = 0; section < count; ++section)
            gain *= EvaluateAnalogMagnitudeResponse(sections + kCoefficientsPerSection * section, hz);
        out[bin] = static_cast<float>(multiply ? out[bin] * gain : gain);
    }
}

void FIR::BuildDigitalIIRFreqResp(const double* sections, unsigned count, float* out, unsigned fftSize,
                                  float /*sampleRate*/, bool multiply) const {
    for (unsigned bin = 0; bin <= fftSize / 2; ++bin) {
        // For an even fftSize the last bin lands on pi.
        const auto radians = static_cast<float>(bin * (2 * std::numbers::pi) / fftSize);
        const float gain = IIRFilter::GetMagnitudeResponse(radians, sections, kSectionOrder, count);
        out[bin] = multiply ? gain * out[bin] : gain;
    }
}

}  // namespace dsp
