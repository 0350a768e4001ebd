/*
 * Estimates a fundamental by measuring the strongest partial and then asking, for each candidate
 * harmonic number, whether the partials that would lie below it are present. PartialMeter turns
 * groups of bins into a frequency and a magnitude, GatherEvidence collects the partials that
 * support one candidate, and EstimateFundamental scores the candidates and divides by the winner.
 * The meter holds only spans, so both spectra must outlive it.
 */
#include <zerizizerid/fft/detail/fundamental_estimator.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace dsp::detail {
namespace {

constexpr int kGroupBins = 4;
constexpr double kHalfTurn = 3.1415926535;
constexpr double kTurn = 6.283185307;

/// A partial counts when it exceeds this share of the strongest.
constexpr double kPresenceRatio = 0.12;

/// Which harmonic the strongest partial may be. The last takes no part in refining the frequency.
constexpr std::array kHarmonicNumbers = {2, 3, 4, 5, 6, 8};
constexpr int kHighestHarmonic = kHarmonicNumbers.back();

/// Magnitudes are only ever compared with one another, so they carry no scale.
struct Partial {
    double hz = 0.0;
    double magnitude = 0.0;
};

/// Measures partials over groups of four neighbouring bins.
class PartialMeter {
public:
    PartialMeter(const SplitSpectrum& block, const SplitSpectrum& delayed, double sampleRate)
        : block_(block),
          delayed_(delayed),
          sampleRate_(sampleRate),
          size_(static_cast<int>(block.re.size())) {}

    Partial Strongest() const {
        int peak = 1;
        float peakMagnitude = 0.0f;
        for (int bin = 1; bin < size_ / 2; ++bin) {
            if (CoarseMagnitude(bin) > peakMagnitude) {
                peak = bin;
                peakMagnitude = CoarseMagnitude(bin);
            }
        }
        // The group of four takes in the peak, its larger neighbour and one more bin on either
        // side. For a peak at bin 10 with bin 9 above bin 11 that is bins 8 to 11, otherwise 9 to
        // 12. The clamp needs size_ / 2 to be at least 4, which EstimateFundamental checks first.
        const int first = CoarseMagnitude(peak - 1) > CoarseMagnitude(peak + 1) ? peak - 2 : peak - 1;
        return Group(std::clamp(first, 0, size_ / 2 - kGroupBins));
    }

    /// Finds nothing in the lowest three bins, nor where a bin number no longer fits 16 bits.
    Partial Near(double hz) const {
        const double nyquist = sampleRate_ / 2;
        // The negated test also turns a NaN frequency away, before it could reach the integer
        // conversion.
        if (!(hz >= 1.0 && hz <= nyquist)) return {hz, 0.0};
        const auto first = static_cast<std::int16_t>(static_cast<int>(hz / nyquist * size_ * 0.5) - 1);
        return first < 2 ? Partial{hz, 0.0} : Group(first);
    }

private:
    double Magnitude(int bin) const {
        return std::sqrt(block_.re[bin] * block_.re[bin] + block_.im[bin] * block_.im[bin]);
    }

    float CoarseMagnitude(int bin) const { return static_cast<float>(Magnitude(bin)); }

    double BinHz(int bin) const {
        const auto isEmpty = [bin](const SplitSpectrum& s) { return s.re[bin] == 0.0 && s.im[bin] == 0.0; };
        const auto phase = [bin](const SplitSpectrum& s) { return std::atan2(s.im[bin], s.re[bin]); };
        // A zero bin has no meaningful phase, so it contributes 0 Hz.
        if (isEmpty(block_) || isEmpty(delayed_)) return 0.0;
        double advance = phase(block_) - phase(delayed_);
        // Each phase lies within half a turn of zero, so their difference is less than a whole
        // turn off and one correction is enough. At 48 kHz an advance of 0.1309 radians then reads
        // as about 1000 Hz.
        if (advance < -kHalfTurn)
            advance += kTurn;
        else if (advance > kHalfTurn)
            advance -= kTurn;
        return advance * sampleRate_ / kTurn;
    }

    Partial Group(int first) const {
        double weightedHz = 0.0;
        double magnitude = 0.0;
        for (int bin = first; bin < first + kGroupBins; ++bin) {
            weightedHz += Magnitude(bin) * BinHz(bin);
            magnitude += Magnitude(bin);
        }
        // The mean frequency is weighted by magnitude, so that weak bins at the rim of the group,
        // with unreliable phases, count for little.
        return {magnitude == 0.0 ? 0.0 : std::abs(weightedHz / magnitude), magnitude};
    }

    SplitSpectrum block_;
    SplitSpectrum delayed_;
    double sampleRate_;
    int size_;
};

/// The lower partials which say that the strongest is a certain harmonic, and no lower harmonic explains.
struct Evidence {
    int partials = 0;
    double magnitudeSum = 0.0;
    double impliedHzSum = 0.0;  // of what each partial implies for the strongest one
};

Evidence GatherEvidence(const PartialMeter& meter, double strongestHz, int harmonic, double threshold) {
    Evidence evidence;
    for (int lower = 1; lower < harmonic; ++lower) {
        // A fraction that can be reduced belongs to a lower candidate: 2/4 is the same frequency
        // as the 1/2 already tested for harmonic 2. Harmonic 6 is thus left with 1/6 and 5/6.
        if (std::gcd(lower, harmonic) != 1) continue;
        const Partial partial = meter.Near(strongestHz * lower / harmonic);
        // Without a clear partial at the supposed fundamental the candidate gets no evidence at
        // all. The other partials are counted even when weak, and so pull the average down.
        if (lower == 1 && !(partial.magnitude > threshold)) break;
        ++evidence.partials;
        evidence.magnitudeSum += partial.magnitude;
        // Scales the partial up to the strongest one: for harmonic 3, a second partial measured at
        // 401 Hz implies 601.5 Hz.
        evidence.impliedHzSum += partial.hz * harmonic / lower;
    }
    return evidence;
}

}  // namespace

double EstimateFundamental(const SplitSpectrum& block, const SplitSpectrum& delayed, double sampleRate) {
    if (block.re.size() < 2 * kGroupBins) return 0.0;
    const PartialMeter meter(block, delayed, sampleRate);
    const Partial strongest = meter.Strongest();
    const double threshold = kPresenceRatio * strongest.magnitude;

    // Indexed by harmonic number. Entry 1, the strongest partial being the fundamental itself,
    // starts at 1.0, the score of an average magnitude right at the threshold; entry 0 can
    // therefore never win and become the divisor.
    std::array<double, kHighestHarmonic + 1> scores{0.0, 1.0};
    double impliedHzSum = 0.0;
    int estimates = 0;
    for (const int harmonic : kHarmonicNumbers) {
        const Evidence evidence = GatherEvidence(meter, strongest.hz, harmonic, threshold);
        // Silence ends here for every candidate, since nothing exceeds a threshold of 0, so the
        // division by the threshold below is not reached.
        if (evidence.partials == 0) continue;
        // With a strongest partial of magnitude 1 at 600 Hz, and partials of 0.6 at 200 Hz and
        // 0.36 at 400 Hz, harmonic 3 scores 0.48 / 0.12 = 4, and the result is about 200 Hz.
        scores[harmonic] = evidence.magnitudeSum / evidence.partials / threshold;
        // A candidate inherits the scores of its divisors, as their partials fit it too; otherwise
        // 2 could beat a true 4. This relies on kHarmonicNumbers being in ascending order.
        for (int factor = 2; factor < harmonic; ++factor)
            if (harmonic % factor == 0) scores[harmonic] += scores[factor];
        if (harmonic == kHighestHarmonic) continue;
        impliedHzSum += evidence.impliedHzSum;
        estimates += evidence.partials;
    }

    const double refinedHz = estimates == 0 ? strongest.hz : (strongest.hz + impliedHzSum / estimates) * 0.5;
    // On a tie max_element returns the first entry, which is the lowest harmonic number.
    return refinedHz / static_cast<double>(std::ranges::max_element(scores) - scores.begin());
}

}  // namespace dsp::detail
