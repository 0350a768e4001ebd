/*
 * Measures the spectrum of a block as levels in dB, averages spectra, and estimates a fundamental
 * frequency. Each analysis windows the input into re_, transforms it in place and works on from
 * there; WriteLevels is the common last step to dB. For an average over chunks, the caller zeroes
 * an accumulator, adds each chunk and then asks for the final data. The methods share the worker's
 * buffers, so calls on one worker must not overlap.
 */
#include <zerizizerid/fft/frequency_analysis.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/conversion.h>
#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/ordinary_samples.h>
#include <kivaccelerate/transcendental.h>
#include <zerizizerid/fft/detail/fundamental_estimator.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace dsp {
namespace {

namespace vec = kivaccelerate::utility;

/// By window type: what brings the RMS amplitude of a windowed sine back to its peak.
constexpr std::array kWindowCorrectionsDb = {9.027248, 9.03791,  8.369719, 10.555682,
                                             6.533317, 11.92273, 12.62,    13.7};

/// Part of the flags that hosts are given, though it does not change the window.
constexpr unsigned kSpareWindowFlag = 0x2000;

// Keeps the logarithm away from 0 and sets the lowest level that is written, -300 dB.
constexpr double kSmallestAmplitude = 1e-15;

/// Writes the levels of `amplitudes` times `gain`, and uses up the amplitudes.
void WriteLevels(std::span<double> amplitudes, double gain, float* outDb) {
    const std::size_t count = amplitudes.size();
    double* values = amplitudes.data();
    vec::MulConstant_InPlace(count, values, gain);
    // Follows the gain, so that the floor applies to the final level whatever the window
    // correction is.
    vec::Threshold_LT_InPlace(count, values, kSmallestAmplitude);
    vec::Log10(count, values, values);
    vec::MulConstant_InPlace(count, values, 20.0);
    vec::Convert(count, values, outDb);
}

}  // namespace

FrequencyAnalysisWorker::FrequencyAnalysisWorker(int fftSize, FFTWindowType type, int sampleRate)
    : windowType_(type),
      sampleRate_(sampleRate),
      fft_(fftSize),
      window_(fftSize),
      re_(fftSize),
      im_(fftSize),
      delayedRe_(fftSize),
      delayedIm_(fftSize) {
    int flags = 0;
    GetFlagsAndOffsetFromWindowType(type, flags, windowCorrection_);
    GetFFTWindow(window_.data(), fftSize, 1.0, static_cast<unsigned>(flags), 140.0);
}

void FrequencyAnalysisWorker::GetFlagsAndOffsetFromWindowType(FFTWindowType type, int& flags,
                                                              double& offset) {
    auto shape = static_cast<unsigned>(type);
    // The table has no entry for a type beyond the eighth, so such a type gets the triangular
    // window along with its correction.
    if (shape >= kWindowCorrectionsDb.size()) shape = fftwindow::kTriangular;
    flags = static_cast<int>(shape | fftwindow::kWhole | kSpareWindowFlag);
    // Despite its name, `offset` leaves here as a linear factor, which WriteLevels multiplies into
    // the amplitudes.
    offset = DbToGain(kWindowCorrectionsDb[shape]);
}

void FrequencyAnalysisWorker::Analyze(const float* in, float* outDb) {
    const kivaccelerate::DenormalGuard guard;
    WriteLevels(Amplitudes(in), windowCorrection_, outDb);
}

void FrequencyAnalysisWorker::AnalyzeMultipleChunks_AddNextDataSet(const float* in, double* accum) {
    const kivaccelerate::DenormalGuard guard;
    const std::span amplitudes = Amplitudes(in);
    // Accumulates squares, that is power, without the window correction;
    // AnalyzeMultipleChunks_GetFinalData applies that once at the end.
    vec::AddProduct(amplitudes.size(), amplitudes.data(), amplitudes.data(), accum);
}

void FrequencyAnalysisWorker::AnalyzeMultipleChunks_GetFinalData(const double* accum, int numChunks,
                                                                 float* outDb) {
    const std::span amplitudes = Scratch();
    // The root of the mean square: amplitudes of 0.3 and 0.4 in two chunks give sqrt(0.25 / 2),
    // about 0.354. Without any chunks every level is the floor, and the division is avoided.
    for (std::size_t k = 0; k < amplitudes.size(); ++k)
        amplitudes[k] = numChunks < 1 ? 0.0 : std::sqrt(accum[k] / numChunks);
    WriteLevels(amplitudes, windowCorrection_, outDb);
}

void FrequencyAnalysisWorker::ComputeAnalysisAverage(float** spectraDb, int numSpectra, float* outDb) {
    // Leaves outDb untouched, unlike AnalyzeMultipleChunks_GetFinalData, which writes the floor
    // when it has no chunks.
    if (numSpectra < 1) return;
    const std::span sums = Scratch();
    // im_ can be borrowed here because Transform clears it before each use.
    double* amplitudes = im_.data();
    std::ranges::fill(sums, 0.0);
    for (int s = 0; s < numSpectra; ++s) {
        vec::Convert(sums.size(), spectraDb[s], amplitudes);
        // exp(dB * ln10 / 20) is the amplitude for a level, so the mean is taken over amplitudes
        // and not over decibels: 0 dB and -20 dB average to 0.55, about -5.2 dB.
        vec::MulConstant_InPlace(sums.size(), amplitudes, std::numbers::ln10 / 20);
        vec::Exp(sums.size(), amplitudes, amplitudes);
        vec::Add_InPlace(sums.size(), amplitudes, sums.data());
    }
    // The gain is just the mean, as the levels passed in are expected to carry the window
    // correction already.
    WriteLevels(sums, 1.0 / numSpectra, outDb);
}

double FrequencyAnalysisWorker::FindOverallFrequency(const float* in) {
    // The calls to front() and end() - 1 below need at least one sample.
    if (re_.empty()) return 0.0;
    const kivaccelerate::DenormalGuard guard;
    ApplyWindow(in);
    // Shifts the block after windowing, so that both transforms see the same weighted samples one
    // step apart and their phases differ by the frequency alone, but for the last sample, which
    // drops out. This has to precede Transform, which overwrites re_.
    delayedRe_.front() = 0.0;
    std::copy(re_.begin(), re_.end() - 1, delayedRe_.begin() + 1);
    Transform(re_, im_);
    Transform(delayedRe_, delayedIm_);
    return detail::EstimateFundamental({re_, im_}, {delayedRe_, delayedIm_}, sampleRate_);
}

void FrequencyAnalysisWorker::ApplyWindow(const float* in) {
    // A bad sample counts as silence. The test is one pass; only a block that fails it is taken apart.
    if (vec::AllOrdinary(re_.size(), in))
        vec::Convert(re_.size(), in, re_.data());
    else
        for (std::size_t i = 0; i < re_.size(); ++i) re_[i] = detail::AdmitSample(in[i]);
    vec::Mul_InPlace(re_.size(), window_.data(), re_.data());
}

void FrequencyAnalysisWorker::Transform(Doubles& re, Doubles& im) {
    // The input is real, and im still holds the output of an earlier transform or other scratch
    // values.
    std::ranges::fill(im, 0.0);
    fft_.FFT(re.data(), im.data(), 1);
}

std::span<double> FrequencyAnalysisWorker::Amplitudes(const float* in) {
    ApplyWindow(in);
    Transform(re_, im_);
    const std::span amplitudes = Scratch();
    vec::Magnitude(amplitudes.size(), re_.data(), im_.data(), amplitudes.data());
    // Dividing by the square root of 2 turns peak amplitudes into RMS; the window correction,
    // applied later, leads back to the peak of a sine.
    vec::MulConstant_InPlace(amplitudes.size(), amplitudes.data(),
                             1 / (GetAnalysisDataSetSize() * std::numbers::sqrt2));
    // The span refers to the worker's own scratch memory, so it has to be used before another call
    // fills that again.
    return amplitudes;
}

}  // namespace dsp
