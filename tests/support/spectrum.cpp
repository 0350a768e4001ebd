/*
 * Measures tones, bands and responses in two main ways, both under the same window. MeasureTone()
 * fits one known frequency by least squares, and ToneDb(), ResidualDb() and Thd() build on it.
 * PowerSpectrum transforms the whole signal once and then answers questions about bands;
 * BandLevelDb() and DominantFrequency() make one for a single question. FrequencyResponse() uses
 * no window, since it sums an impulse response exactly as it stands.
 */
#include <support/spectrum.h>

#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <numeric>

namespace dsp::test {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

/// The seven-term Blackman-Harris window.
std::vector<double> LowLeakageWindow(std::size_t size) {
    constexpr double kTerms[] = {0.27105140069342, -0.43329793923448, 0.21812299954311, -0.06592544638803,
                                 0.01081174209837, -0.00077658482522, 0.00001388721735};
    std::vector<double> window(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The half frame makes the window symmetric: a size of 4 samples it at 45, 135, 225 and
        // 315 degrees.
        const Complex turn =
            std::polar(1.0, kTwoPi * (static_cast<double>(i) + 0.5) / static_cast<double>(size));
        Complex harmonic = 1;
        // `harmonic` steps through the powers of `turn`, so its real part is the cosine of 0, 1,
        // 2, ... times the angle. The signs alternate, so the terms add up to about 1 in the
        // middle and nearly cancel at the ends.
        for (const double term : kTerms) {
            window[i] += term * harmonic.real();
            harmonic *= turn;
        }
    }
    return window;
}

}  // namespace

ToneFit MeasureTone(SampleSpan samples, double hz, double sampleRate) {
    const std::vector<double> weights = LowLeakageWindow(samples.size());
    const Complex turn = std::polar(1.0, kTwoPi * hz / sampleRate);
    Complex phasor = 1;
    double sinSin = 0, sinCos = 0, cosCos = 0, onSin = 0, onCos = 0;
    for (std::size_t i = 0; i < samples.size(); ++i, phasor *= turn) {
        const double weightedSin = weights[i] * phasor.imag();
        const double weightedCos = weights[i] * phasor.real();
        sinSin += weightedSin * phasor.imag();
        sinCos += weightedSin * phasor.real();
        cosCos += weightedCos * phasor.real();
        onSin += weightedSin * samples[i];
        onCos += weightedCos * samples[i];
    }
    // Solves the 2 by 2 normal equations for s sin + c cos. As s is amplitude * cos(phase) and c
    // is amplitude * sin(phase), the pair as a complex number has the amplitude as its magnitude
    // and the phase as its angle. At 0 Hz or the Nyquist frequency the sine vanishes on every
    // frame and the divisor with it.
    const Complex leastSquares = Complex(onSin * cosCos - onCos * sinCos, onCos * sinSin - onSin * sinCos) /
                                 (sinSin * cosCos - sinCos * sinCos);
    return {std::abs(leastSquares), std::arg(leastSquares)};
}

double ToneDb(SampleSpan samples, double hz, double sampleRate) {
    return ToDb(MeasureTone(samples, hz, sampleRate).amplitude);
}

double ResidualDb(SampleSpan samples, double hz, double sampleRate) {
    const ToneFit tone = MeasureTone(samples, hz, sampleRate);
    return -SnrDb(Sine(samples.size(), hz, sampleRate, tone.amplitude, tone.phase), samples);
}

double Thd(SampleSpan samples, double fundamentalHz, double sampleRate) {
    constexpr int kHighestHarmonic = 10;
    double distortion = 0;
    // Harmonics from the Nyquist frequency up are left out: 6 kHz at 48 kHz counts only the second
    // and third. Amplitudes of 0.03 and 0.04 combine to 0.05.
    for (int k = 2; k <= kHighestHarmonic && k * fundamentalHz < sampleRate / 2; ++k)
        distortion = std::hypot(distortion, MeasureTone(samples, k * fundamentalHz, sampleRate).amplitude);
    return distortion / MeasureTone(samples, fundamentalHz, sampleRate).amplitude;
}

std::complex<double> FrequencyResponse(SampleSpan impulseResponse, double hz, double sampleRate) {
    const Complex unitDelay = std::polar(1.0, -kTwoPi * hz / sampleRate);
    Complex sum;
    // Horner's scheme from the last sample back, so that sample i ends up multiplied by
    // `unitDelay` i times.
    for (std::size_t i = impulseResponse.size(); i-- > 0;) sum = sum * unitDelay + double{impulseResponse[i]};
    return sum;
}

double ResponseDb(SampleSpan impulseResponse, double hz, double sampleRate) {
    return ToDb(std::abs(FrequencyResponse(impulseResponse, hz, sampleRate)));
}

PowerSpectrum::PowerSpectrum(SampleSpan samples, double sampleRate) {
    // Pads with zeros to a power of two, 1000 samples to 1024. The window still spans only the
    // samples, and at least 2 bins keep 0 Hz and the Nyquist frequency apart.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(samples.size(), 2));
    const std::vector<double> window = LowLeakageWindow(samples.size());
    std::vector<Complex> bins(size);
    std::ranges::transform(samples, window, bins.begin(), std::multiplies{});
    bins = ReferenceFft(std::move(bins));

    const double windowEnergy = std::inner_product(window.begin(), window.end(), window.begin(), 0.0);
    for (std::size_t k = 0; k <= size / 2; ++k) {
        // Only half of the bins are kept, so each inner one also stands for its mirror image; the
        // two end bins have none. Divided by the window's energy and the size, the powers add up
        // to the weighted mean square.
        const double sides = k == 0 || k == size / 2 ? 1 : 2;
        power_.push_back(sides * std::norm(bins[k]) / (windowEnergy * static_cast<double>(size)));
    }
    binHz_ = sampleRate / static_cast<double>(size);
}

std::span<const double> PowerSpectrum::Band(double lowHz, double highHz) const {
    const auto bins = static_cast<double>(power_.size());
    // With bins 46.875 Hz apart, 100 to 200 Hz gives `first` 3 and `end` 5, so bins 3 and 4.
    // Clamping comes before the conversion to unsigned, and a band that falls between two bins
    // comes out empty.
    const double first = std::clamp(std::ceil(lowHz / binHz_), 0.0, bins);
    const double end = std::clamp(std::floor(highHz / binHz_) + 1, first, bins);
    return std::span(power_).subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first));
}

double PowerSpectrum::BandDb(double lowHz, double highHz) const {
    const auto band = Band(lowHz, highHz);
    return ToDb(std::sqrt(std::accumulate(band.begin(), band.end(), 0.0)));
}

double PowerSpectrum::PeakHz(double lowHz, double highHz) const {
    const auto band = Band(lowHz, highHz);
    if (band.empty()) return 0;
    // The band is a view into `power_`, so the pointer difference is an index into the whole
    // spectrum, and the neighbours used below may lie outside the band.
    const auto bin = static_cast<std::size_t>(&*std::ranges::max_element(band) - power_.data());
    double offset = 0;
    if (bin > 0 && bin + 1 < power_.size()) {
        // The window's main lobe is close to a Gaussian, whose logarithm is a parabola.
        const double rise = std::log(power_[bin] / power_[bin - 1]);
        const double fall = std::log(power_[bin] / power_[bin + 1]);
        // Interpolates only at a true peak, not on a slope that the band's edge cuts. A rise of 3
        // and a fall of 1 put the peak a quarter of a bin up; in silence both are NaN and the
        // offset stays 0.
        if (rise > 0 && fall >= 0) offset = (rise - fall) / (2 * (rise + fall));
    }
    return (static_cast<double>(bin) + offset) * binHz_;
}

double BandLevelDb(SampleSpan samples, double lowHz, double highHz, double sampleRate) {
    return PowerSpectrum(samples, sampleRate).BandDb(lowHz, highHz);
}

double DominantFrequency(SampleSpan samples, double sampleRate) {
    return PowerSpectrum(samples, sampleRate).PeakHz(0, sampleRate / 2);
}

}  // namespace dsp::test
