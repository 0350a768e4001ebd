#pragma once

/// @file
/// Measures in frequency. For frequencies in cycles per sample, give a sample rate of 1.

#include <support/samples.h>

#include <complex>

namespace dsp::test {

/// The component `amplitude * sin(2 pi hz t + phase)`, with t = 0 at the first sample.
struct ToneFit {
    double amplitude;
    double phase;
};

/// Fits a sine of a known frequency, above 0 and below the Nyquist frequency. It needs no whole number
/// of periods, and other components more than a few bins away do not disturb it.
ToneFit MeasureTone(SampleSpan samples, double hz, double sampleRate);

/// The amplitude of MeasureTone() in dB: a full-scale sine reads 0.
double ToneDb(SampleSpan samples, double hz, double sampleRate);

/// The level of all that is not the tone at `hz` (distortion, aliases, noise), relative to that tone.
double ResidualDb(SampleSpan samples, double hz, double sampleRate);

/// Total harmonic distortion up to the tenth harmonic, as a ratio of amplitudes: 0.01 is 1 %.
double Thd(SampleSpan samples, double fundamentalHz, double sampleRate);

/// The complex gain at `hz` of the system with this impulse response, and its magnitude in dB.
std::complex<double> FrequencyResponse(SampleSpan impulseResponse, double hz, double sampleRate);
double ResponseDb(SampleSpan impulseResponse, double hz, double sampleRate);

/// The power spectrum of a whole signal under a window whose leakage is below -180 dB from 7 bins
/// (of `sampleRate / frames` hertz) away. The window weights the middle, so it suits steady signals.
class PowerSpectrum {
public:
    PowerSpectrum(SampleSpan samples, double sampleRate);

    /// The RMS level from `lowHz` to `highHz` in dB: a full-scale sine inside the band reads -3.01.
    double BandDb(double lowHz, double highHz) const;

    /// The frequency of the strongest component from `lowHz` to `highHz`, interpolated between bins.
    double PeakHz(double lowHz, double highHz) const;

private:
    std::span<const double> Band(double lowHz, double highHz) const;

    std::vector<double> power_;
    double binHz_;
};

/// PowerSpectrum::BandDb() of one band.
double BandLevelDb(SampleSpan samples, double lowHz, double highHz, double sampleRate);

/// PowerSpectrum::PeakHz() of the whole spectrum.
double DominantFrequency(SampleSpan samples, double sampleRate);

}  // namespace dsp::test
