/*
 * Turns a spectrum into magnitudes and an unwrapped phase, and estimates the straight-line part of
 * that phase from medians over spaced probe bins. RemoveBulkDelay() subtracts the slope twice, the
 * second time as measured on a smoothed curve, and then whole turns of offset. It changes the
 * phase in place, so the Write methods give the phase with or without bulk delay depending on
 * whether they run before or after it.
 */
#include <zerizizerid/filters/detail/phase_analysis.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <complex>
#include <numbers>

namespace dsp::detail {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTurn = 2 * kPi;

constexpr std::size_t kFewestBins = 9;
constexpr std::size_t kFirstProbe = 4;
constexpr std::size_t kProbeSpacing = 8;
constexpr std::size_t kFewestReliableProbes = 8;
constexpr double kReliableShareOfReference = 0.3;
constexpr double kReliableDistanceFromUnity = 0.1f;
constexpr float kSmoothingBinsPerTap = 1.0f / 128;

/// The multiple of 2 pi nearest to `radians`, halves away from zero.
double WholeTurns(double radians) {
    return std::trunc(radians / kTurn + (radians >= 0 ? 0.5 : -0.5)) * kTurn;
}

double UpperMedian(std::vector<double>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    // A plain `<` is no strict weak ordering once NaNs occur, and nth_element needs one.
    const auto nanLast = [](double a, double b) { return a < b || (std::isnan(b) && !std::isnan(a)); };
    std::nth_element(values.begin(), middle, values.end(), nanLast);
    return *middle;
}

}  // namespace

PhaseAnalysis::PhaseAnalysis(std::span<const float> spectrum)
    : magnitude_(spectrum.size() / 2), phase_(spectrum.size() / 2) {
    for (std::size_t bin = 0; bin < phase_.size(); ++bin) {
        const float re = spectrum[2 * bin];
        const float im = spectrum[2 * bin + 1];
        magnitude_[bin] = std::sqrt(re * re + im * im);
        phase_[bin] = std::atan2(im, re);
    }
    for (std::size_t bin = 1; bin < phase_.size(); ++bin) {
        // The previous bin is unwrapped already, so corrections carry upwards. After 3, a raw -3
        // is a step of -6, nearest to -2 pi, and becomes 3.28.
        if (phase_[bin] > phase_[bin - 1] + kPi || phase_[bin] < phase_[bin - 1] - kPi)
            phase_[bin] -= WholeTurns(phase_[bin] - phase_[bin - 1]);
    }
}

bool PhaseAnalysis::IsReliable(std::size_t bin) const {
    // The bin count is a floor for the reference, so a filter that blocks 0 Hz does not make every
    // bin reliable.
    const double reference = std::max(magnitude_[0], static_cast<double>(magnitude_.size()));
    return magnitude_[bin] >= kReliableShareOfReference * reference ||
           std::abs(magnitude_[bin] - 1) < kReliableDistanceFromUnity;
}

/// The phase of a stop band is noise, so every probe counts only when too few lie in a pass band.
template <class Measure>
double PhaseAnalysis::MedianOverProbes(Measure measure) const {
    std::vector<double> estimates;
    const auto collect = [&](bool reliableOnly) {
        // Measures may read bin + 1. With the minimum of nine bins, bin 4 is the only probe, which
        // still leaves the median a value.
        for (std::size_t bin = kFirstProbe; bin + 1 < phase_.size(); bin += kProbeSpacing) {
            if (!reliableOnly || IsReliable(bin)) estimates.push_back(measure(bin));
        }
    };
    collect(true);
    // The second pass appends to the first, so reliable probes then count twice: 3 reliable ones
    // among 10 give 13 estimates.
    if (estimates.size() < kFewestReliableProbes) collect(false);
    return UpperMedian(estimates);
}

void PhaseAnalysis::RemoveSlopeOf(const std::vector<double>& curve) {
    // `curve` may be `phase_` itself, so the slope must be final before the loop changes any bin.
    const double slope = MedianOverProbes([&](std::size_t bin) { return curve[bin + 1] - curve[bin]; });
    for (std::size_t bin = 1; bin < phase_.size(); ++bin) phase_[bin] -= static_cast<double>(bin) * slope;
}

void PhaseAnalysis::RemoveBulkDelay(unsigned numTaps) {
    if (phase_.size() < kFewestBins) return;
    const auto halfWidth =
        static_cast<std::size_t>(static_cast<float>(numTaps) * kSmoothingBinsPerTap + 0.5f);
    RemoveSlopeOf(phase_);
    // Below 64 taps the half-width is 0 and the curve is merely doubled. Its median slope is
    // already about 0 after the first pass, so this one then changes next to nothing.
    RemoveSlopeOf(SmoothRaisedCosine(phase_, halfWidth));

    const double offset = WholeTurns(MedianOverProbes([&](std::size_t bin) { return phase_[bin]; }));
    for (double& phase : std::span{phase_}.subspan(1)) phase -= offset;
}

void PhaseAnalysis::WritePhase(float* phase, bool keepUnwrapped) const {
    std::ranges::transform(phase_, phase, [&](double exact) {
        const auto rounded = static_cast<float>(exact);
        return keepUnwrapped ? rounded : static_cast<float>(rounded - WholeTurns(rounded));
    });
}

void PhaseAnalysis::WritePhaseDelay(float* delay, unsigned fftSize) const {
    // Bin 0 has no frequency to divide by. Elsewhere, a phase of -pi / 2 at bin 8 of a 1024-point
    // transform is a delay of 32 samples.
    delay[0] = 0;
    for (std::size_t bin = 1; bin < phase_.size(); ++bin)
        delay[bin] = static_cast<float>(-phase_[bin] * fftSize / (static_cast<double>(bin) * kTurn));
}

std::vector<double> SmoothRaisedCosine(std::span<const double> values, std::size_t halfWidth) {
    assert(values.size() >= 2);
    const std::ptrdiff_t count = std::ssize(values);
    const auto reach = static_cast<std::ptrdiff_t>(std::min(halfWidth, values.size() / 2 - 1));
    const auto points = static_cast<double>(2 * reach + 1);
    const auto mirrored = [&](std::ptrdiff_t i) {
        // The lower end mirrors about value 0 and the upper end repeats the last value: with 8
        // values, -1 reads 1 and 8 reads 7.
        return values[i < count ? std::abs(i) : 2 * count - 1 - i];
    };

    // The window is a constant minus a cosine, so a plain sum and one sliding DFT bin give it at any width.
    double sum = 0;
    std::complex<double> bin;
    for (std::ptrdiff_t i = -reach; i <= reach; ++i) {
        sum += mirrored(i);
        bin += mirrored(i) * std::polar(1.0, kTurn * static_cast<double>(i + reach) / points);
    }
    // The half-point shift centres the window. Three points weigh 0.5, 2 and 0.5, which `scale`
    // turns into 1/6, 2/3 and 1/6.
    const std::complex<double> halfPoint = std::polar(1.0, kPi / points);
    const std::complex<double> slide = std::polar(1.0, -kTurn / points);
    const float scale = 1 / static_cast<float>(points);

    std::vector<double> smoothed(values.size());
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        smoothed[i] = scale * (sum - (bin * halfPoint).real());
        // The entering value lies a full turn after the leaving one, so both have phase 0 and one
        // difference updates the bin before `slide` turns it back by a point.
        const double change = mirrored(i + reach + 1) - mirrored(i - reach);
        sum += change;
        bin = (bin + change) * slide;
    }
    return smoothed;
}

}  // namespace dsp::detail
