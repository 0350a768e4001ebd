/*
 * Implements the stateless signal helpers: window functions, decibel conversion, a smoothing
 * coefficient, a peak search and a soft threshold. The Hann and Kaiser windows feed each weight to
 * a WindowNormalizer while they write, then scale the array once at the end. The
 * Kaiser-Bessel-derived window needs no such pass, since its running sums are divided by their
 * total.
 */
#include <zerizizerid/framework/audio_processor.h>

#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/bessel.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp {
namespace {

// 20 log10(1e-20) is -400, so the curve meets the floor without a step.
constexpr double kSmallestAmplitude = 1e-20;
constexpr float kSilenceDb = -400;

/// Gathers a window's values as they are made, and then scales by what the mode asks.
class WindowNormalizer {
public:
    explicit WindowNormalizer(int normMode) : normMode_(normMode) {}

    void Add(double value) { sum_ += normMode_ == AudioProcessor::kUnitRms ? value * value : value; }

    template <class Sample>
    void Scale(Sample* w, int n) const {
        if (normMode_ == AudioProcessor::kUnscaled || n <= 0) return;
        const double mean = sum_ / n;
        // Hann weights of 0.146, 0.854, 0.854 and 0.146 have the mean 0.5, so kUnitMean scales by
        // 2; their mean square is 0.375, so kUnitRms scales by 1.63.
        const auto scale =
            static_cast<Sample>(1 / (normMode_ == AudioProcessor::kUnitRms ? std::sqrt(mean) : mean));
        for (int k = 0; k < n; ++k) w[k] *= scale;
    }

private:
    int normMode_;
    double sum_ = 0;
};

using BesselFunction = double (*)(double);

/// The Kaiser curve before scaling; `position` runs from -1 to 1 across the window.
double KaiserCurve(double position, double beta, BesselFunction bessel) {
    return bessel(std::sqrt(1 - position * position) * beta);
}

template <class Sample>
void ApplyKaiser(Sample* w, int n, double beta, int normMode, BesselFunction bessel) {
    // A single point would make `centre` 0, and the position below would divide by it.
    if (n <= 1) return;
    const double centre = (n - 1) * 0.5;
    // The curve peaks at bessel(beta) in the centre, so this brings the peak to 1.
    const double peakScale = 1 / bessel(beta);
    WindowNormalizer normalizer{normMode};
    const auto weigh = [&](int k, double weight) {
        w[k] *= static_cast<Sample>(weight);
        normalizer.Add(weight);
    };
    for (int left = 0, right = n - 1; left <= right; ++left, --right) {
        const double weight = KaiserCurve((left - centre) / centre, beta, bessel) * peakScale;
        weigh(left, weight);
        // The middle of an odd length is its own mirror, and must be weighted and counted once.
        if (right != left) weigh(right, weight);
    }
    normalizer.Scale(w, n);
}

}  // namespace

void AudioProcessor::HanningWindow(float* w, int n, int normMode, float power) {
    constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
    WindowNormalizer normalizer{normMode};
    for (int k = 0; k < n; ++k) {
        const float phase = (static_cast<float>(k) + 0.5f) * kTwoPi / static_cast<float>(n);
        const float hann = (1 - std::cos(phase)) * 0.5f;
        const float value = power == 1 ? hann : std::pow(hann, power);

        // Both ends get each value, so that rounding cannot break the symmetry.
        w[k] = w[n - 1 - k] = value;
        normalizer.Add(value);
    }
    normalizer.Scale(w, n);
}

void AudioProcessor::ApplyKaiserWindow(float* w, int n, double beta, int normMode) {
    ApplyKaiser(w, n, beta, normMode, detail::BesselI0);
}

void AudioProcessor::ApplyKaiserWindow(double* w, int n, double beta, int normMode) {
    ApplyKaiser(w, n, beta, normMode, detail::I0);
}

void AudioProcessor::KBDWindow(float* w, int n, float alpha) {
    if (n < 2) return;
    const int half = n / 2;
    const double beta = alpha * std::numbers::pi;
    // Positions run from -1 at k = 0 to about 1 at k = n / 2. The curve's peak is left unscaled
    // because it cancels in the ratio below.
    const auto kaiser = [&](int k) { return KaiserCurve(4.0 * k / n - 1, beta, detail::BesselI0); };

    // The sums stay in double: for a large alpha they are beyond the range of a float.
    double total = 0;
    for (int k = 0; k <= half; ++k) total += kaiser(k);
    double partial = 0;
    // For n = 4 and curve values K0, K1, K0, the squares are K0 / total and (K0 + K1) / total,
    // which add up to 1.
    for (int k = 0; k < half; ++k) {
        partial += kaiser(k);
        w[k] = w[n - 1 - k] = static_cast<float>(std::sqrt(partial / total));
    }
}

float AudioProcessor::Amp2DB(float amplitude) {
    return amplitude < kSmallestAmplitude ? kSilenceDb : std::log(amplitude) * kDbPerNeper;
}

float AudioProcessor::DB2Amp(float db) {
    return DbToGain(db);
}

float AudioProcessor::TimeToIirA(float timeSeconds, float rate) {
    // A time of 0.01 s at 1000 updates a second gives 1 - exp(-0.1), about 0.095.
    return timeSeconds == 0 ? 1 : 1 - std::exp(-1 / (timeSeconds * rate));
}

int AudioProcessor::FindMax(const float* x, int first, int last) {
    if (last <= first) return first;
    // The end is exclusive, hence the + 1; the index counts from x[0], not from `first`.
    return static_cast<int>(std::max_element(x + first, x + last + 1) - x);
}

float AudioProcessor::SoftDecision(float x, float lo, float hi) {
    if (lo >= x) return 0;
    if (x >= hi) return 1;
    // Here lo < x < hi, so the divisor is positive: 3 between 2 and 6 gives 0.25.
    return (x - lo) / (hi - lo);
}

}  // namespace dsp
