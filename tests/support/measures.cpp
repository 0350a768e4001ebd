/*
 * Reduces audio to single numbers that a test can hold against a bound, summing in double although
 * the samples are floats. RMS levels, gain and correlation rest on Dot(); peaks and largest
 * differences pass through Larger(), which keeps a NaN. Delay and pitch both start from a
 * cross-correlation made by FFT: the delay is its strongest lag, while the pitch normalises it,
 * finds its crests and picks one. No state is kept between calls.
 */
#include <support/measures.h>

#include <support/twins.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <numeric>
#include <sstream>

namespace dsp::test {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

/// Unlike std::max, this never loses a NaN.
double Larger(double a, double b) {
    // A NaN in `b` makes `a > b` false, so `b` is returned; a NaN in `a` needs the explicit test.
    return std::isnan(a) || a > b ? a : b;
}

double Dot(SampleSpan a, SampleSpan b) {
    double sum = 0;
    // Stops at the end of the shorter span. Widening one factor makes the product, not just the
    // sum, a double.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) sum += double{a[i]} * b[i];
    return sum;
}

/// Element k is the sum of a[n] b[n + k]; negative lags wrap to the upper half.
std::vector<double> CrossCorrelation(SampleSpan a, SampleSpan b) {
    // Padding to at least twice the longer input keeps positive and negative lags apart in the
    // circular result. Lengths 300 and 200 give 1024 elements, with lag -1 at index 1023.
    const std::size_t size = std::bit_ceil(2 * std::max(a.size(), b.size()));
    const auto transform = [&](SampleSpan samples) {
        std::vector<Complex> padded(size);
        std::ranges::copy(samples, padded.begin());
        return ReferenceFft(std::move(padded));
    };
    std::vector<Complex> product = transform(a);
    // Conjugating the transform of `a` turns convolution into correlation; conjugating that of `b`
    // instead would flip the sign of every lag.
    std::ranges::transform(product, transform(b), product.begin(),
                           [](Complex x, Complex y) { return std::conj(x) * y; });
    std::vector<double> correlation(size);
    std::ranges::transform(ReferenceInverseFft(std::move(product)), correlation.begin(),
                           [](Complex x) { return x.real(); });
    return correlation;
}

/// McLeod's normalised square difference: 1 at a lag where the sound repeats exactly.
std::vector<double> SelfSimilarity(SampleSpan samples, std::size_t lags) {
    // `lags` must not exceed the number of samples, since the loop below takes a sample at
    // distance `lag` from either end.
    std::vector<double> similarity = CrossCorrelation(samples, samples);
    similarity.resize(lags);
    double overlapEnergy = 2 * Energy(samples);
    for (std::size_t lag = 0; lag < lags; ++lag) {
        similarity[lag] = overlapEnergy > 0 ? 2 * similarity[lag] / overlapEnergy : 0;
        // The next lag overlaps one sample less at each end, so both squares leave the divisor.
        // For samples 1, 2, 3 it starts at 28 and drops by 1 + 9 to 18 at lag 1, where the
        // similarity is 2 * 8 / 18, about 0.89.
        overlapEnergy -= Energy(samples.subspan(lag, 1)) + Energy(samples.last(lag + 1).first(1));
    }
    return similarity;
}

struct Crest {
    double position;
    double height;
};

/// The local maxima from `first` on, each refined by the parabola through it and its neighbours.
std::vector<Crest> FindCrests(const std::vector<double>& curve, std::size_t first) {
    std::vector<Crest> crests;
    // Both neighbours are read, so the ends of the curve are never crests. That also rules out lag
    // 0, where any sound matches itself.
    for (std::size_t i = std::max<std::size_t>(first, 1); i + 1 < curve.size(); ++i) {
        // Strict on the left only, so a flat top counts once, at its first point. It also keeps
        // the divisor below above zero.
        if (curve[i] <= curve[i - 1] || curve[i] < curve[i + 1]) continue;
        const double slope = (curve[i + 1] - curve[i - 1]) / 2;
        // Heights 0, 1, 1 give slope 0.5 and offset 0.5: a crest midway between the equal points,
        // 1.125 high.
        const double offset = slope / (2 * curve[i] - curve[i - 1] - curve[i + 1]);
        crests.push_back({static_cast<double>(i) + offset, curve[i] + slope * offset / 2});
    }
    return crests;
}

}  // namespace

double ToDb(double amplitude) {
    return 20 * std::log10(amplitude);
}

double FromDb(double db) {
    return std::pow(10.0, db / 20);
}

double Peak(SampleSpan samples) {
    double peak = 0;
    for (const float sample : samples) peak = Larger(peak, std::abs(sample));
    return peak;
}

double Peak(const Signal& signal) {
    double peak = 0;
    for (const Samples& channel : signal) peak = Larger(peak, Peak(channel));
    return peak;
}

std::size_t PeakPosition(SampleSpan samples) {
    // The first of equal peaks wins; an empty span gives 0.
    return std::ranges::max_element(samples, {}, [](float x) { return std::abs(x); }) - samples.begin();
}

double Mean(SampleSpan samples) {
    // The start value 0.0 makes the sum a double. An empty span gives 0 / 0, a NaN.
    return std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
}

double Energy(SampleSpan samples) {
    return Dot(samples, samples);
}

double Rms(SampleSpan samples) {
    return std::sqrt(Energy(samples) / static_cast<double>(samples.size()));
}

double GainDb(SampleSpan input, SampleSpan output) {
    // Silent input gives infinity, or NaN if the output is silent too.
    return ToDb(Rms(output) / Rms(input));
}

bool AllFinite(SampleSpan samples) {
    // One test covers every sample, because Peak() passes on a NaN as well as an infinity. An
    // empty span counts as finite.
    return std::isfinite(Peak(samples));
}

bool AllFinite(const Signal& signal) {
    return std::isfinite(Peak(signal));
}

double MaxDifference(SampleSpan a, SampleSpan b) {
    if (a.size() != b.size()) return kInfinity;
    double largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) largest = Larger(largest, std::abs(double{a[i]} - b[i]));
    return largest;
}

double MaxDifference(const Signal& a, const Signal& b) {
    if (a.Channels() != b.Channels()) return kInfinity;
    double largest = 0;
    // Channels of unequal length make the result infinite through the overload for spans.
    for (int c = 0; c < a.Channels(); ++c) largest = Larger(largest, MaxDifference(a[c], b[c]));
    return largest;
}

std::string FirstDifference(const Signal& actual, const Signal& expected) {
    std::ostringstream where;
    where << std::setprecision(9);
    if (actual.Channels() != expected.Channels() || actual.Frames() != expected.Frames()) {
        where << actual.Channels() << " channels of " << actual.Frames() << " frames for "
              << expected.Channels() << " of " << expected.Frames();
        return where.str();
    }
    // Comparing bits tells 0 from -0, which == would not, and lets a NaN match a NaN of the same
    // bits.
    const auto same = [](float a, float b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    };
    for (int c = 0; c < actual.Channels(); ++c) {
        // Channels are searched in turn, so the frame reported is the first in the lowest channel
        // that differs, not necessarily the earliest in time.
        const auto [got, want] = std::ranges::mismatch(actual[c], expected[c], same);
        if (got != actual[c].end()) {
            where << "channel " << c << ", frame " << got - actual[c].begin() << ": " << *got << " for "
                  << *want;
            return where.str();
        }
    }
    return {};
}

double RelativeError(SampleSpan ideal, SampleSpan actual) {
    if (ideal.size() != actual.size()) return kInfinity;
    double errorEnergy = 0;
    for (std::size_t i = 0; i < ideal.size(); ++i) {
        const double error = double{actual[i]} - ideal[i];
        errorEnergy += error * error;
    }
    // A silent `ideal` gives infinity, or NaN if `actual` is silent too.
    return std::sqrt(errorEnergy / Energy(ideal));
}

double SnrDb(SampleSpan ideal, SampleSpan actual) {
    // An error of 0.001 is -60 dB, hence a ratio of 60 dB. An exact match of a sound gives plus
    // infinity.
    return -ToDb(RelativeError(ideal, actual));
}

double Correlation(SampleSpan a, SampleSpan b) {
    // NaN if either span is silent. With unequal lengths the energies still cover the whole of
    // both spans.
    return Dot(a, b) / std::sqrt(Energy(a) * Energy(b));
}

int MeasureDelay(SampleSpan input, SampleSpan output) {
    const std::vector<double> correlation = CrossCorrelation(input, output);
    // The magnitude is compared so that an output of inverted polarity is still found.
    const auto best = std::ranges::max_element(correlation, {}, [](double x) { return std::abs(x); });
    const auto lag = static_cast<int>(best - correlation.begin());
    const auto size = static_cast<int>(correlation.size());
    // Undoes the wrap of negative lags: of 1024 elements, index 1023 means -1.
    return lag <= size / 2 ? lag : lag - size;
}

double MeasurePitch(SampleSpan samples, double sampleRate, double lowestHz, double highestHz) {
    constexpr double kVoicedSimilarity = 0.5;
    // Multiples of the period score as well as the period, so the first near-best crest wins.
    constexpr double kNearBest = 0.95;
    // The extra lags let a crest at the longest period have a right neighbour: 44100 / 50 is 882,
    // and 885 lags end at 884. Half the samples is the cap, so that at least half of them overlap
    // at each lag.
    const auto lags = std::min(static_cast<std::size_t>(sampleRate / lowestHz) + 3, samples.size() / 2);
    const auto crests =
        FindCrests(SelfSimilarity(samples, lags), static_cast<std::size_t>(sampleRate / highestHz));
    if (crests.empty()) return 0;
    const double best = std::ranges::max(crests, {}, &Crest::height).height;
    // Negated so that a NaN is rejected too.
    if (!(best >= kVoicedSimilarity)) return 0;
    // With crests of 0.97 at lag 100 and 0.99 at lag 200 the threshold is 0.9405, so lag 100 wins:
    // 441 Hz at 44.1 kHz, not 220.5.
    const auto period = std::ranges::find_if(crests, [&](Crest c) { return c.height >= kNearBest * best; });
    return sampleRate / period->position;
}

double Cents(double hz, double referenceHz) {
    return 1200 * std::log2(hz / referenceHz);
}

}  // namespace dsp::test
