/*
 * Refines the candidate periods of a cepstrum against the samples themselves, then chooses between
 * them by likeness and by closeness to the last accepted period. Track() runs the steps in order:
 * candidates, refinement, scoring, choice and acceptance. The steps share reference_, the last
 * accepted period, and confidence_, which fades with each frame until Follow() accepts a period
 * again, so frames must come in order.
 */
#include <zerizizerid/pitch/detail/period_tracker.h>

#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace dsp::pitch {
namespace {

constexpr double kHighestPitchHz = 4000;
// Applied once a frame. After an acceptance the confidence runs 0.75, 0.56, 0.42, 0.32, 0.24, so
// it stays above kConfidenceToHold for two frames and above kSomeConfidence for four.
constexpr float kConfidenceDecay = 0.75f;
constexpr float kSomeConfidence = 0.25f;
constexpr float kConfidenceToHold = 0.5f;

/// How well a signal matches itself one lag later.
struct Fit {
    float lag = 0;
    // Larger than the distances expected of real samples, so the first lag that can be measured
    // replaces it. If none can be, the candidate survives with a similarity of 0.
    double distance = 1e11;
    double similarity = 0;
};

/// Over `length` samples; nothing if the lag leads outside `samples`.
std::optional<Fit> Correlation(std::span<const float> samples, int length, float lag) {
    const int whole = SaturatingCast(lag);
    // Interpolation reads one sample past the lagged stretch, at index whole + length, so that
    // index must exist too.
    if (lag < 0 || std::ssize(samples) - length <= whole) return std::nullopt;
    const double fraction = lag - static_cast<float>(whole);
    double distance = 0, product = 0, energy = 0, laggedEnergy = 0;
    for (int i = 0; i < length; ++i) {
        const double sample = samples[i];
        const double lagged = (1 - fraction) * samples[whole + i] + fraction * samples[whole + i + 1];
        distance += (sample - lagged) * (sample - lagged);
        product += sample * lagged;
        energy += sample * sample;
        laggedEnergy += lagged * lagged;
    }
    // Silence on either side would divide by zero, and counts as no similarity.
    return Fit{lag, distance,
               energy == 0 || laggedEnergy == 0 ? 0 : product / std::sqrt(energy * laggedEnergy)};
}

/// Moves a cepstral peak to the nearby lag at which one period best matches the next.
Fit Refine(std::span<const float> samples, float candidate) {
    constexpr double kFineStep = 0.002;
    constexpr int kMostClimbingSteps = 10;

    Fit best{.lag = candidate};
    const auto tryLags = [&](int length, std::initializer_list<float> lags) {
        for (const float lag : lags) {
            const auto fit = Correlation(samples, length, lag);
            if (fit && fit->distance < best.distance) best = *fit;
        }
    };
    const auto coarseStep = static_cast<float>(std::max(1, RoundHalfUp(candidate / 100.0)));
    tryLags(RoundHalfUp(double{candidate}), {candidate - coarseStep, candidate, candidate + coarseStep});

    const float coarse = best.lag;
    const int length = RoundHalfUp(double{coarse});
    const auto fineStep = static_cast<float>(kFineStep * candidate);
    tryLags(length, {coarse - fineStep, coarse + fineStep});
    // Neither neighbour was better, so there is no direction to climb in.
    if (best.lag == coarse) return best;

    const float step = best.lag > coarse ? fineStep : -fineStep;
    for (int i = 0; i < kMostClimbingSteps; ++i) {
        const auto fit = Correlation(samples, length, best.lag + step);
        // An equal distance does not stop the climb; only a worse one or the end of the samples
        // does.
        if (!fit || fit->distance > best.distance) break;
        best = *fit;
    }
    return best;
}

bool IsNearlyWhole(double value, double tolerance) {
    return std::abs(value - std::round(value)) < tolerance;
}

}  // namespace

struct PeriodTracker::Contender {
    double Total() const { return similarity + score; }

    /// Short periods match by chance more easily, and have more to prove.
    bool IsConvincing(int shortestLag) const {
        // With a shortest lag of 12, a period of 12 needs a total above 0.75, and one of 120 only
        // 0.615.
        return period > 0 && Total() > 0.15 * shortestLag / period + 0.6;
    }

    float period = 0;
    double similarity = 0;
    double score = 0;
};

float PeriodTracker::Track(std::span<const float> cepstrum, std::span<const float> samples, int sampleRate) {
    const int shortestLag = RoundHalfUp(sampleRate / kHighestPitchHz);
    Candidates candidates = FFT_CalculatePitch(cepstrum, shortestLag, reference_);
    CheckOctave(candidates);
    confidence_ *= kConfidenceDecay;

    // Slots without a candidate keep period 0, which IsConvincing() rejects. There is room for
    // two, so candidates.count must not exceed that.
    std::array<Contender, 2> contenders;
    for (int i = 0; i < candidates.count; ++i) {
        const Fit fit = Refine(samples, candidates.periods[i]);
        contenders[i] = {fit.lag, fit.similarity, Continuity(fit.lag, sampleRate)};
    }
    auto& [first, second] = contenders;
    // Nothing in the frame could be compared, so a recent period is held. The confidence is not
    // renewed here, which ends the hold after two such frames.
    if (first.similarity == 0 && second.similarity == 0 && confidence_ > kConfidenceToHold) return reference_;

    constexpr double kBeyondDoubt = 0.99;
    // The total includes the continuity score, so a fair match close to the last period can also
    // pass here without being weighed against the second.
    if (candidates.count == 2 && first.Total() > kBeyondDoubt) return Follow(first.period);
    const Contender& chosen = candidates.count == 2 ? Prefer(first, second) : first;
    return Follow(chosen.IsConvincing(shortestLag) ? chosen.period : 0);
}

void PeriodTracker::CheckOctave(Candidates& candidates) const {
    const auto dividesReference = [this](float period) {
        return period != 0 && reference_ / period > 1.8 && IsNearlyWhole(reference_ / period, 0.09);
    };
    if (confidence_ > kSomeConfidence && std::ranges::all_of(candidates.periods, dividesReference))
        for (float& period : candidates.periods) period /= 2;
}

// Scores from the confidence down to -0.4 times it. At 48000 Hz with a reference of 480 and a
// confidence of 0.75, a period of 456 is 5% off and scores 0.8 * 0.75 = 0.6. A period of 240 is
// too far off for any closeness and leaps by 100 Hz, so it scores -0.3.
double PeriodTracker::Continuity(float period, int sampleRate) const {
    constexpr double kLeapHz = 30;
    constexpr double kLeapPenalty = 0.4;
    if (reference_ == 0) return 0;
    const double reference = reference_;
    const double closeness = 1 - 4 * std::min(0.25, std::abs(reference - period) / reference);
    const bool leaps =
        period != 0 && std::abs(sampleRate / reference - sampleRate / double{period}) > kLeapHz;
    return closeness * confidence_ - (leaps ? kLeapPenalty * confidence_ : 0);
}

const PeriodTracker::Contender& PeriodTracker::Prefer(Contender& first, Contender& second) {
    // Whatever repeats after one period repeats after two, so between equals the shorter is the true one.
    constexpr double kShorterBonus = 0.45;
    if (first.period != 0 && second.period != 0) {
        const double interval =
            double{std::max(first.period, second.period)} / std::min(first.period, second.period);
        // Holds for periods that nearly agree or are about an octave apart, with intervals up to
        // 1.1 or from 1.9 to 2.1. The bonus stays in the score, so it also counts in
        // IsConvincing() afterwards.
        if (IsNearlyWhole(interval, 0.1) && interval < 2.1 &&
            std::abs(first.similarity - second.similarity) < 0.05)
            (first.period < second.period ? first : second).score += kShorterBonus;
    }

    constexpr double kClearLead = 1.05;
    if (first.Total() > kClearLead * second.Total()) return first;
    if (second.Total() > kClearLead * first.Total()) return second;
    // Within 5% of each other, continuity outweighs similarity ten to one.
    const auto tieBreak = [](const Contender& contender) {
        return 10 * contender.score + contender.similarity;
    };
    return tieBreak(second) < tieBreak(first) ? first : second;
}

float PeriodTracker::Follow(float period) {
    if (period == 0) return 0;
    // A fall to less than a fifth of the reference is not believed while confidence lasts: with a
    // reference of 500, a period of 90 still returns 500. The confidence is not renewed then, so
    // if 90 persists it is accepted on the fifth frame.
    if (reference_ / 5 <= period || confidence_ <= kSomeConfidence) {
        reference_ = period;
        confidence_ = 1;
    }
    return reference_;
}

}  // namespace dsp::pitch
