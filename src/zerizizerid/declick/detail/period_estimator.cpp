/*
 * Estimates the period of a waveform, in samples, in two stages. The spacing of the harmonics
 * shows as peaks in a second transform, taken over the compressed spectrum, which gives up to two
 * candidate periods; each is then refined by comparing the waveform with itself at nearby lags.
 * frame_ holds in turn the windowed input, the compressed spectrum and the finished ripple, so the
 * view that SpectralRipple() returns lasts only until its next call. If even the chosen lag
 * matches poorly, no period is reported.
 */
#include <kivaccelerate/utility.h>
#include <zerizizerid/declick/detail/period_estimator.h>

#include <zerizizerid/utils/detail/cosine_windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace dsp::declick {
namespace {

constexpr int kFftOrder = 10;
constexpr int kFftSize = 1 << kFftOrder;
constexpr int kHammingLength = kFftSize - 2;
constexpr float kSpectrumDivisor = 100;

constexpr int kShortestPeriod = 20;
constexpr int kMaxPeaks = 20;
constexpr float kWeakPeakRatio = 5;
constexpr double kRivalSpacing = 1.8;
constexpr float kDominanceRatio = 3;

constexpr double kLeastCorrelation = 0.5;
constexpr double kCertainCorrelation = 0.99;
constexpr double kShorterPeriodBonus = 1.05;

struct Peaks {
    std::array<int, kMaxPeaks> periods{};
    int count = 0;
};

/// The crests of the positive lobes after the first trough, without those far below an earlier one.
Peaks FindPeaks(std::span<const float> ripple) {
    const auto size = static_cast<int>(ripple.size());
    int period = 1;
    while (period < size && !(ripple[period] < 0)) ++period;

    Peaks peaks;
    float highest = 0;
    for (period = std::max(period, kShortestPeriod); period < size && peaks.count < kMaxPeaks; ++period) {
        if (!(ripple[period] > 0)) continue;
        int crest = period;
        for (; period < size && ripple[period] > 0; ++period) {
            if (ripple[period] <= ripple[crest]) continue;
            crest = period;
            highest = std::max(highest, ripple[crest]);
        }
        // A lobe cut off by the end of the ripple is left out, as its crest may lie beyond. After
        // a climb to 10, a crest of 1.5 is dropped because 10 / 5 is 2.
        if (period < size && ripple[crest] > highest / kWeakPeakRatio) peaks.periods[peaks.count++] = crest;
    }
    return peaks;
}

/// 0 stands for none; the second, if there is one, is the longer.
struct Proposal {
    int first = 0;
    int second = 0;
};

/// The highest peak and, unless one of them dwarfs the other, the highest about an octave or more from it.
Proposal ProposePeriods(std::span<const float> ripple) {
    const Peaks peaks = FindPeaks(ripple);
    int best = 0;
    int rival = 0;
    int promotions = 0;
    for (const int period : std::span{peaks.periods}.first(peaks.count)) {
        // With a best of 100, a rival must lie at 180 or above; for the first peak best is 0, so
        // any period passes.
        const bool farFromBest = period >= static_cast<int>(best * kRivalSpacing);
        if (ripple[period] > ripple[best]) {
            if (farFromBest) rival = best;
            best = period;
            ++promotions;
        } else if (farFromBest && ripple[period] > ripple[rival]) {
            rival = period;
            ++promotions;
        }
    }
    // With no promotion this is the zero that stands for none, and with one the first peak is
    // still the best.
    if (promotions < 2) return {peaks.periods[0]};

    const auto [shorter, longer] = std::minmax(best, rival);
    // If no rival was found, it is still 0, where the ripple is 0 too, so this returns the best
    // peak alone.
    if (ripple[longer] > kDominanceRatio * ripple[shorter]) return {longer};
    if (ripple[shorter] > kDominanceRatio * ripple[longer]) return {shorter};
    return {shorter, longer};
}

/// The lag at which a waveform differs least from itself, among those tried.
struct LagMatch {
    int lag;
    // Also a limit: a lag whose difference is not below it is never accepted, and the correlation
    // then stays 0.
    double squaredDifference = 1e11;
    double correlation = 0;

    void Try(const float* samples, int length, int trialLag) {
        double difference = 0;
        double product = 0;
        double earlyEnergy = 0;
        double lateEnergy = 0;
        for (int i = 0; i < length; ++i) {
            const double early = samples[i];
            const double late = samples[i + trialLag];
            difference += (early - late) * (early - late);
            product += early * late;
            earlyEnergy += early * early;
            lateEnergy += late * late;
        }
        if (!(difference < squaredDifference)) return;
        lag = trialLag;
        squaredDifference = difference;
        // Avoids a division by zero: silence matches silence fully, and matches anything else not
        // at all.
        if (earlyEnergy == 0 || lateEnergy == 0)
            correlation = earlyEnergy == lateEnergy ? 1 : 0;
        else
            correlation = static_cast<float>(product / std::sqrt(earlyEnergy * lateEnergy));
    }
};

/// Searches 10 % either way in steps of 1 %, then between the steps next to the best.
LagMatch Refine(const float* samples, int period) {
    // For a period of 200 this tries 180 to 220 in steps of 2, then one lag to each side of the
    // best. The longest reach comes from a period of 510: a best lag of 559 leads to a trial of
    // 563 over 559 samples, which reads 1122 in all.
    const int radius = std::max((period + 5) / 10, 1);
    const int step = std::max((period + 50) / 100, 1);
    LagMatch match{period};
    for (int offset = -radius; offset <= radius; offset += step) match.Try(samples, period, period + offset);

    const int coarse = match.lag;
    for (int offset = 1 - step; offset < step; ++offset)
        if (offset != 0) match.Try(samples, coarse, coarse + offset);
    return match;
}

// A waveform that repeats after one period also repeats after two, so the longer lag can correlate
// just as well. At 0.90 against 0.94 the shorter still wins, since 0.90 * 1.05 is 0.945.
const LagMatch& Preferred(const LagMatch& shorter, const LagMatch& longer) {
    const bool shorterWins = shorter.correlation > kCertainCorrelation ||
                             kShorterPeriodBonus * shorter.correlation > longer.correlation;
    return shorterWins ? shorter : longer;
}

}  // namespace

PeriodEstimator::PeriodEstimator()
    : fft_(kFftOrder), window_(kHammingLength), frame_(kFftSize), spectrum_(kFftSize + 2) {
    constexpr double kRadiansPerSample = static_cast<float>(2 * std::numbers::pi / kHammingLength);
    for (int i = 0; i < kHammingLength; ++i)
        window_[i] = static_cast<float>(detail::HammingAt(i * kRadiansPerSample));
}

std::optional<int> PeriodEstimator::Estimate(const float* samples) {
    const Proposal proposal = ProposePeriods(SpectralRipple(samples));
    if (proposal.first == 0) return std::nullopt;
    LagMatch match = Refine(samples, proposal.first);
    if (proposal.second != 0) match = Preferred(match, Refine(samples, proposal.second));
    return match.correlation > kLeastCorrelation ? std::optional{match.lag} : std::nullopt;
}

// Like a cepstrum, with a root in place of the logarithm. The index is a period in samples, and index 0
// holds 0.
std::span<const float> PeriodEstimator::SpectralRipple(const float* samples) {
    kivaccelerate::utility::Mul(kHammingLength, samples, window_.data(), frame_.data());
    std::fill(frame_.begin() + kHammingLength, frame_.end(), 0.0f);
    fft_.Forward(frame_.data(), spectrum_.data());

    frame_[0] = 0;
    for (int bin = 1; bin <= kFftSize / 2; ++bin) {
        const double re = spectrum_[2 * bin];
        const double im = spectrum_[2 * bin + 1];
        const double compressed = std::sqrt(std::sqrt(re * re + im * im) / kSpectrumDivisor);
        // Mirrored, so that the second transform gets an even sequence and its real parts hold
        // everything.
        frame_[bin] = frame_[kFftSize - bin] = static_cast<float>(compressed);
    }
    fft_.Forward(frame_.data(), spectrum_.data());

    // The harmonics of a period of 64 lie 16 bins apart, and so produce a peak here at 1024 / 16 =
    // 64.
    for (int period = 1; period < kFftSize / 2; ++period)
        frame_[period] = spectrum_[2 * period] / kSpectrumDivisor;
    return std::span{frame_}.first(kFftSize / 2);
}

}  // namespace dsp::declick
