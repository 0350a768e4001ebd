/*
 * Computes noise-reduction gains frame by frame in plain double arithmetic, as a reference for the
 * engine. Process waits until the level passes a gate; then Track learns a noise profile for each
 * bin, and ComputeGains weighs the level against it. The two meet in the Bin records. The spread
 * profile is renewed at the end of a frame, so gains rest on what was learnt up to the frame
 * before. Frames must come in order, since histories, followers and the clock carry over.
 */
#pragma once

#include <zerizizerid/denoise/detail/remover/noise_remover.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <numbers>
#include <numeric>
#include <span>
#include <vector>

namespace dsp::test {

/// A naive twin of CNoiseRemover: one bin at a time, with direct transforms and scalar powers.
class PlainNoiseRemover {
public:
    using Values = std::vector<double>;

    PlainNoiseRemover(int half, int rate, int hop, const CNoiseRemoverParams& params)
        : half_(half), rate_(rate), hop_(hop), bins_(half + 1) {
        SetParameters(params);
    }

    /// Keeps what has been learnt; only a transient boost starts again.
    void SetParameters(const CNoiseRemoverParams& params) {
        p_ = params;
        offsetDb_ = 15.3 - 0.5 * std::log2(2 * half_) + p_.thresholdOffsetDb + p_.strength / 20 - 1 +
                    0.6 * p_.marginDb;
        // Ten points of sensitivity double the limit. Sensitivity 9 and strength 95 give 2^0.9 *
        // (48.45 + 9) / 150, about 0.715.
        limit_ = std::exp2(p_.sensitivity / 10) * (p_.strength * 0.51 + 9) / 150;
        boostDb_ = 0;
    }

    void Process(const Values& magnitude, const Values& level, Values& gains) {
        if (!active_) {
            active_ = std::accumulate(level.begin(), level.end(), 0.0) / half_ > -110;
            if (active_) Track(magnitude, level);
            std::fill(gains.begin() + 1, gains.end() - 1, 1.0);
        } else {
            // The frame that opened the gate was tracked already, and the one after it only seeds
            // the references. first_ stays false after a silence, so tracking then goes on without
            // this gap.
            if (!first_) {
                Track(magnitude, level);
                active_ = !silent_;
                // flux_ is the RMS rise in dB less 3.5, so a rise of 5.5 dB gives 2 and a boost of
                // 6 dB.
                if (p_.transientBoost && flux_ > 0.7) boostDb_ = 3 * flux_;
            }
            ComputeGains(level, gains);
            first_ = false;
        }
        // The 1e-6 keeps the logarithm in MeasureDeviation finite for bins without a profile.
        for (Bin& b : bins_) b.spreadProfile = 1e-6 + b.profile;
        Spread(&Bin::spreadProfile, 1, half_ - 1);
        boostDb_ = std::max(0.0, boostDb_ - 1500 / (rate_ / (2 * half_ / hop_)));
        position_ += hop_;
    }

private:
    static constexpr double kB0 = 0.06628679254662644, kB1 = 0.03621344803260061, kA1 = -0.897499759420773;

    // Zero also serves as a mark here: noisiness 0 means not analysed yet, profile 0 nothing
    // learnt, updateTime 0 no start for the limit on rises.
    struct Bin {
        std::deque<double> history = std::deque<double>(64), fluctuation = std::deque<double>(64);
        Values spectrum = Values(32), ring = Values(12);
        double magnitudeLow = 0, dc = 0, first = 0, stability = 0, noisiness = 0;
        double lastLevel = -145, levelLow = 0, floorDb = 0, stabilityFloor = 0, noise = 0, tone = 0;
        double updateTime = 0, updateNoisiness = 0, profile = 0, spreadProfile = 0;
        double reference = 0, deviation = 0, alpha = 0, gain = 0;
    };

    static double Gain(double db) { return std::pow(10, db / 20); }
    static double Mean(std::span<const double> x) {
        return std::accumulate(x.begin(), x.end(), 0.0) / x.size();
    }

    static double Variance(std::span<const double> x) {
        double sum = 0;
        for (const double v : x) sum += std::pow(v - Mean(x), 2);
        return sum / (x.size() - 1);
    }

    // The factors are the share of the old value that survives: 0 jumps to the target, and 0.2
    // takes 1 to 0.2 on the way to 0.
    static void Follow(double& value, double target, double rise, double fall) {
        const double kept = target < value ? fall : rise;
        value = kept * value + (1 - kept) * target;
    }

    // kB0 + kB1 equals 1 + kA1, so a constant x passes unchanged once the state is x / (kB0 +
    // kB1). Track seeds the states with that quotient to avoid a starting transient.
    static double LowPass(double& state, double x) {
        const double previous = state;
        state = x - kA1 * previous;
        return kB0 * state + kB1 * previous;
    }

    // Magnitude of row k of a windowed 64-point DFT, oldest value first; k must stay below 32, the
    // number of rows in the kernel.
    static double Modulation(const std::deque<double>& x, int k) {
        static const auto kKernel = [] {
            std::vector<std::complex<double>> kernel;
            for (int i = 0; i < 32 * 64; ++i) {
                const double a = 2 * std::numbers::pi * (i % 64) / 63;
                const double w =
                    0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
                kernel.push_back(w * std::polar(1.0, std::numbers::pi * (i / 64) * (i % 64) / 32));
            }
            return kernel;
        }();
        return std::abs(
            std::inner_product(x.begin(), x.end(), kKernel.begin() + 64 * k, std::complex<double>{}));
    }

    void Analyze(Bin& b) const {
        Follow(b.dc, Modulation(b.history, 0), 0.92, 0.2);
        Follow(b.first, Modulation(b.history, 1), 0.92, 0.2);
        b.ring[frames_ / 8 % 12] = b.dc + b.first;
        for (int k = 0; k < 32; ++k) Follow(b.spectrum[k], Modulation(b.fluctuation, k), 0.3, 0.3);
        const auto relative = [](double variance, double mean, double exponent) {
            return std::sqrt(variance) / (mean > 1e-10 ? std::pow(mean, exponent) : 1);
        };
        Follow(b.stability, relative(Variance(b.ring), Mean(b.ring), 0.85), 0.95, 0.15);
        const std::span s{b.spectrum};
        const double pooled =
            (7 * Variance(s.first(8)) + 15 * Variance(s.subspan(8, 16)) + 7 * Variance(s.last(8))) / 31;
        double v = std::max(1e-4, relative(pooled, Mean(s), 0.88));
        // A steady bin is pulled towards noise: stability 0.05 gives a factor of 0.25 * 0.75 +
        // 0.25 = 0.4375. The factor never drops below 0.25, so noisiness stays clear of the 0 that
        // Track reads as not analysed.
        if (b.stability < 0.1) v *= std::pow(b.stability / 0.1, 2) * 0.75 + 0.25;
        Follow(b.noisiness, v, 0, 0.5);
    }

    // Returns true only when the profile of bin i was renewed. Track calls this in ascending
    // order, so bin i + 1 sees its share of the vote in the same frame, and bin i - 1 in the next.
    bool Weigh(int i) {
        Bin& b = bins_[i];
        const int hold = static_cast<int>(rate_ / 8 / hop_);
        if (b.noisiness >= limit_) {
            b.tone += 0.8, bins_[i - 1].tone += 0.1, bins_[i + 1].tone += 0.1;
            // At rate 16000 and hop 48, hold is 41 and this threshold trunc(8.7) = 8. Moving
            // updateTime keeps time spent on a tone from adding to the permitted rise.
            if (b.tone >= std::trunc(0.2 * hold + 0.5)) b.noise /= 2, b.tone /= 2, b.updateTime = position_;
            return false;
        }
        const double ratio = b.noisiness / limit_;
        const double q = limit_ / (0.8 * std::pow(ratio, 1.5) + 0.2);
        b.noise += 0.7 * q, bins_[i - 1].noise += 0.15 * q, bins_[i + 1].noise += 0.15 * q;
        if (b.tone > 1) b.tone -= 0.5;
        if (b.noise <= hold) return false;
        // Permitted rise in dB per second: ratio 0.5, strength 80 and a floor above -120 dB give
        // 7.5 + 16 + 2 = 25.5. Falls are not limited, nor is the first profile.
        const double rise =
            60 * std::pow(1 - ratio, 3) + p_.strength / 5 + 2 + std::max(0.0, -120 - b.floorDb);
        double target = Gain(offsetDb_ + b.floorDb);
        if (b.updateTime != 0 && b.profile != 0)
            target = std::min(target, b.profile * Gain(rise * (position_ - b.updateTime) / rate_));
        // Starting again at 95% of the hold lets lasting noise renew its profile after a few more
        // votes.
        b.noise = 0.95 * hold, b.tone /= 2, b.profile = target;
        b.updateTime = position_, b.updateNoisiness = b.noisiness;
        return true;
    }

    void Track(const Values& magnitude, const Values& level) {
        ++frames_;
        double fluxSum = 0;
        bool updated = false;
        for (int i = 1; i < half_; ++i) {
            Bin& b = bins_[i];
            if (frames_ == 1) b.magnitudeLow = magnitude[i] / (kB0 + kB1);
            b.history.pop_front(), b.history.push_back(magnitude[i]);
            b.fluctuation.pop_front(),
                b.fluctuation.push_back(magnitude[i] - LowPass(b.magnitudeLow, magnitude[i]));
            if (frames_ % 8 == 0) Analyze(b);

            fluxSum += std::pow(std::max(0.0, level[i] - b.lastLevel), 2);
            b.lastLevel = level[i];
            // Comes before Weigh and so wipes any share that bin i - 1 has just voted into this
            // bin.
            if (reset_)
                b.levelLow = level[i] / (kB0 + kB1), b.floorDb = level[i] - 4,
                b.profile = b.noise = b.tone = 0;
            const double smooth = LowPass(b.levelLow, level[i]);
            Follow(b.floorDb, smooth, 0.98, 0.8);
            if (b.stability != 0) Follow(b.stabilityFloor, b.stability, 0.92, 0);
            if (b.noisiness == 0) continue;
            updated |= Weigh(i);
            const double ceiling = Gain(smooth + offsetDb_);
            if (b.profile > ceiling) b.profile = std::max(1e-6, 0.15 * b.profile + 0.85 * ceiling);
        }
        flux_ = std::sqrt(fluxSum / (half_ - 1)) - 3.5;
        reset_ = false;
        if (!updated) return;
        const auto tracked = std::span{bins_}.subspan(1, half_ - 1);
        // reset_ takes silent_ before it is recomputed below, so the first loud profile after a
        // silence makes the next tracked frame start afresh.
        if (std::ranges::any_of(tracked, [](const Bin& b) { return b.profile > Gain(-90); }))
            reset_ = silent_, quiet_ = 0;
        else
            quiet_ += std::ranges::count_if(tracked, [](const Bin& b) { return b.profile >= 1e-6; }) <= 1;
        // The quiet renewals need not be consecutive; only a profile above -90 dB clears the
        // count.
        silent_ = quiet_ > 3;
    }

    // Two passes leave each bin at no less than 0.2^d times the value d bins away on either side.
    // It works in place, so raised references and gains carry into the next frame.
    void Spread(double Bin::*field, int first, int last) {
        for (int i = first + 1; i <= last; ++i)
            bins_[i].*field = std::max(bins_[i].*field, 0.2 * (bins_[i - 1].*field));
        for (int i = last - 1; i >= first; --i)
            bins_[i].*field = std::max(bins_[i].*field, 0.2 * (bins_[i + 1].*field));
    }

    void MeasureDeviation(const Values& level) {
        const int w =
            std::max(1, static_cast<int>(half_ / std::trunc(rate_ / 2 / p_.deviationWidthHz) + 0.5));
        const auto square = [&](int j) {
            const double excess = level[j] - 3 + p_.marginDb - 20 * std::log10(bins_[j].spreadProfile);
            return std::pow(std::clamp(excess, 0.0, 3.0), 2);
        };
        double sum = 0;
        for (int k = 1; k < half_; ++k) {
            sum += square(k);
            if (k < 2 * w) continue;
            // The sum covers the 2 * w bins from k - 2 * w + 1 to k. Each square is at most 9, so
            // the result lies between 0 and 1.
            bins_[k - w].deviation = std::sqrt(sum / (2 * w)) / 3;
            sum -= square(k - 2 * w + 1);
            // Clears rounding residue, which could turn negative under the root or pass the test
            // for a deviation above 0.
            if (sum < 1e-5) sum = 0;
        }
        for (int i = 1; i < half_; ++i) bins_[i].deviation = bins_[std::clamp(i, w, half_ - w - 1)].deviation;
    }

    double Target(const Bin& b) const {
        double depth = p_.reductionDb;
        // New parameters can move limit_ below the noisiness stored at the last renewal;
        // reductionDb then applies as it is. Otherwise 20 dB at 0.925 of the limit becomes 20 *
        // 0.5 * 1.1 = 11 dB.
        if (limit_ > b.updateNoisiness) {
            depth *= (1 - std::max(0.0, b.updateNoisiness / limit_ - 0.85) / 0.15) * 1.1;
            if (b.stabilityFloor < 0.1)
                depth += 2 * p_.reductionDb * (1 - std::pow(b.stabilityFloor / 0.1, 1.6));
        }
        const double g = Gain(-depth), low = Gain(-p_.marginDb) * b.spreadProfile;
        // With a margin of 0, low equals the profile, and this return keeps the ramp from dividing
        // by zero.
        if (b.reference >= b.spreadProfile) return 1;
        return b.reference < low
                   ? g
                   : g + (1 - g) * std::pow((b.reference - low) / (b.spreadProfile - low), 1.25);
    }

    // For 12 dB, gains above 0.501 pass, those down to 0.425 blend towards the plateau of 0.251,
    // and lower ones end at or below it. Where top and bottom coincide, the blend and its division
    // are not reached.
    double Map(double x) const {
        const double db = p_.reductionDb, s = std::min(1.0, db * db / 400), plateau = Gain(-db);
        const double extra = std::pow(std::max(0.0, p_.strength - 33.0) / 67, 1.2) * (40 + db);
        const double top = std::max(0.15, Gain(-db / 2)), bottom = std::max(0.15, Gain(-db / 2 - 4 * s));
        if (x > top) return x;
        if (x > bottom) return std::lerp(plateau, x, (x - bottom) / (top - bottom));
        return std::clamp(x, Gain(-db - s * extra), plateau);
    }

    void ComputeGains(const Values& level, Values& gains) {
        const double frameMs = 1000 * hop_ / rate_;
        for (int i = 1; i < half_; ++i) {
            const double x = Gain(level[i] + boostDb_);
            if (first_) bins_[i].reference = x;
            // Time constants are for a decay of 60 dB: a 3 ms frame against 10 ms keeps 0.001^0.3,
            // about 0.126.
            Follow(bins_[i].reference, x, std::pow(0.001, frameMs / 10),
                   std::pow(0.001, frameMs / p_.releaseMs));
        }
        Spread(&Bin::reference, 1, half_ - 1);
        if (p_.deviationWidthHz != 0) MeasureDeviation(level);
        for (Bin& b : std::span{bins_}.subspan(1, half_ - 1)) {
            const double target = Target(b);
            if (p_.deviationWidthHz == 0)
                b.alpha = 0.7;
            else if (target <= b.gain)
                Follow(b.alpha, b.deviation > 0 ? std::max(0.5, std::pow(b.deviation, 0.08)) : 0.7, 0.1, 0.8);
            Follow(b.gain, target, 0, b.alpha);
        }
        // Set anew in each frame because Spread writes to both. The 1 at the top lifts the bin
        // below it to at least 0.2.
        bins_.front().gain = 0, bins_.back().gain = 1;
        Spread(&Bin::gain, 0, half_);
        for (int i = 1; i < half_; ++i) gains[i] = Map(bins_[i].gain);
    }

    int half_;
    double rate_;
    int hop_;
    CNoiseRemoverParams p_;
    std::vector<Bin> bins_;
    double offsetDb_, limit_, position_ = 0, flux_ = 0, boostDb_ = 0;
    int frames_ = 0, quiet_ = 0;
    bool active_ = false, first_ = true, reset_ = true, silent_ = false;
};

}  // namespace dsp::test
