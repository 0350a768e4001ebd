#include <zerizizerid/dither/detail/adaptive_curve.h>

#include <zerizizerid/dither/detail/shape_curves.h>
#include <zerizizerid/fft/fft_window.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace dsp::detail {
namespace {

constexpr double kHighestAudibleHz = 19000;
constexpr double kLargestSpanDb = 80;
constexpr double kLargestRiseDb = 120;

/// An error counts as exposed from this far below its target.
constexpr double kExposureDb = 6;

double PositionOf(int bin) {
    return static_cast<double>(bin) / kAdaptiveBins;
}

/// The louder the dither, the smaller this gets.
double StrengthDivisor(double amplitude) {
    return (8 - std::log2(amplitude)) * 0.04125 + 1.5;
}

/// How the error's level depends on the dither, relative to a triangular one at its usual amount.
double DitherLevelDb(DitherPDF pdf, double amount) {
    const auto widthDb = [amount](double steps) { return GainToDb((steps * amount + 0.5) / (steps + 0.5)); };
    switch (pdf) {
        case DitherPDF::kRectangular: return widthDb(1) - 1.76;
        case DitherPDF::kTriangular:
        case DitherPDF::kHighPassTriangular: return widthDb(2);
        case DitherPDF::kGaussian:
        case DitherPDF::kHighPassGaussian: return widthDb(3) + 0.96;
        default: return 0;
    }
}

/// The level of the unshaped error in one bin.
double FlatErrorDb(const Dither::Params& params, double amplitude) {
    constexpr double kSixteenBitErrorDb = -87.30739930623699;
    return GainToDb(amplitude / params.ditherAmount) - PowerToDb(double{kAdaptiveBins}) + kSixteenBitErrorDb +
           DitherLevelDb(params.pdf, params.ditherAmount);
}

}  // namespace

MaskerAnalyzer::MaskerAnalyzer() {
    GetFFTWindow(window_.data(), kAnalysisFrames, 1, fftwindow::kHann | fftwindow::kWhole, 0);
}

const BinValues& MaskerAnalyzer::Measure(const float* samples) {
    constexpr double kSmallestPower = 1e-30;
    constexpr double kReferenceDb = 126;

    std::array<double, kAnalysisFrames> re;
    std::array<double, kAnalysisFrames> im{};
    for (int i = 0; i < kAnalysisFrames; ++i) re[i] = samples[i] * kDitherFullScale * window_[i];
    fft_.FFT(re.data(), im.data(), -1);
    for (int k = 1; k < kAdaptiveBins; ++k)
        levelsDb_[k] = PowerToDb(std::max(kSmallestPower, re[k] * re[k] + im[k] * im[k])) - kReferenceDb;
    return levelsDb_;
}

BinValues AdaptiveCurve::Resample(CBezier curve) {
    BinValues values;
    for (int k = 0; k <= kAdaptiveBins; ++k) values[k] = curve.GetBezier(PositionOf(k));
    return values;
}

AdaptiveCurve::AdaptiveCurve(const Dither::Params& params, const BinValues& curve, double strengthDb,
                             double amplitude)
    : params_(params),
      limited_(params.adaptive != DitherAdaptive::kOn),
      strengthDivisor_(limited_ ? StrengthDivisor(amplitude) : 1),
      strengthDb_(strengthDb / strengthDivisor_),
      largestRise_(utility::Clamped(kLargestSpanDb / strengthDb_ - 1, 0.1, 1.5)),
      flatErrorDb_(FlatErrorDb(params, amplitude)),
      firstInaudibleBin_(utility::Clamped(
          SaturatingCast(kHighestAudibleHz / (params.sampleRate / 2.0) * kAdaptiveBins), 0, kAdaptiveBins)),
      curve_(curve),
      mean_(std::accumulate(curve.begin(), curve.end(), 0.0) / (kAdaptiveBins + 1)) {}

void AdaptiveCurve::BendTowards(const BinValues& signalDb) {
    const double unlimitedDb = strengthDb_;
    SetTargets(signalDb);
    if (limited_) {
        LimitStrength();
        SetTargets(signalDb);
    }
    // A short word or a low rate can leave a negative strength, at which the slope limit would run away.
    if (strengthDb_ < 0 || !FindRises()) return;
    FindCuts();
    Balance();
    if (totalCut_ != 0) Bend(strengthDb_ / unlimitedDb);
    LimitSlope();
}

CBezier AdaptiveCurve::ToBezier() const {
    std::array<double, 2 * std::tuple_size_v<BinValues>> points;
    for (std::size_t k = 0; k < curve_.size(); ++k) {
        points[2 * k] = PositionOf(static_cast<int>(k));
        points[2 * k + 1] = curve_[k];
    }
    CBezier bezier;
    bezier.SetPoints(kAdaptiveBins + 1, points.data());
    return bezier;
}

double AdaptiveCurve::ErrorDb(int bin) const {
    return flatErrorDb_ - (curve_[bin] - mean_) * strengthDb_;
}

/// Positive where the error is masked, by more than the margin.
double AdaptiveCurve::HeadroomDb(int bin) const {
    return targetsDb_[bin] - params_.adaptiveMarginDb - ErrorDb(bin);
}

/// A masked error takes up part of its headroom, and all of it beyond the allowance.
double AdaptiveCurve::Rise(int bin, bool audible) const {
    constexpr double kShareTaken = 0.6;
    const double headroomDb = HeadroomDb(bin);
    const double riseDb =
        std::max(headroomDb - params_.adaptiveAllowanceDb, audible ? kShareTaken * headroomDb : 0);
    return std::min(std::min(riseDb, kLargestRiseDb) / strengthDb_, largestRise_);
}

/// Where the curve raises the error the ear is dull, so a quiet signal counts as louder there than it is.
void AdaptiveCurve::SetTargets(const BinValues& signalDb) {
    constexpr double kSmallestLiftDb = 0.1;
    constexpr double kLiftExponent = 0.4;
    const double maskingDb = params_.adaptiveMarginDb + flatErrorDb_;
    for (int k = 1; k < kAdaptiveBins; ++k) {
        const double liftDb = (mean_ - curve_[k]) * strengthDb_;
        targetsDb_[k] = signalDb[k];
        if (liftDb > kSmallestLiftDb && signalDb[k] < maskingDb)
            targetsDb_[k] +=
                (maskingDb - signalDb[k]) * std::pow(liftDb / (mean_ * strengthDb_), kLiftExponent);
    }
}

/// The less of the error is exposed, against how much is masked, the less there is to gain from shaping.
void AdaptiveCurve::LimitStrength() {
    constexpr double kExposureWeight = 0.2;
    constexpr double kRatioGuard = 0.05;

    double exposure = 0;
    double rise = 0;
    for (int k = 1; k < kAdaptiveBins; ++k) {
        if (HeadroomDb(k) <= 0)
            exposure +=
                std::max(0.0, kExposureWeight * (ErrorDb(k) + kExposureDb - targetsDb_[k]) / strengthDb_);
        else
            rise += k < firstInaudibleBin_ ? Rise(k, true) : std::min(0.0, largestRise_);
    }

    const double keenness = 48 / (10 + params_.adaptiveMarginDb);
    const double affordable =
        std::max((keenness - 1) * exposure, exposure * (keenness - RateExcess(params_.sampleRate)));
    if (affordable >= rise) {
        const double spent = std::pow((rise + kRatioGuard) / (affordable + kRatioGuard), keenness);
        strengthDb_ *= strengthDivisor_ - spent * (strengthDivisor_ - 1);
    } else {
        strengthDb_ = strengthDb_ * affordable / rise;
    }
    largestRise_ = kLargestSpanDb / strengthDb_ - 1;
}

/// False unless there are both masked and exposed bins, to trade one against the other.
bool AdaptiveCurve::FindRises() {
    constexpr double kDeepestRequest = -0.3;
    int masked = 0;
    for (int k = 1; k < kAdaptiveBins; ++k) {
        const bool audible = k < firstInaudibleBin_;
        if (HeadroomDb(k) > 0) {
            rises_[k] = Rise(k, audible);
            totalRise_ += rises_[k];
            ++masked;
        } else if (targetsDb_[k] > ErrorDb(k)) {
            rises_[k] = utility::Clamped(HeadroomDb(k) / strengthDb_, kDeepestRequest, 0);
        }
        if (!audible) rises_[k] = 0;
    }
    return masked > 0 && masked < kAdaptiveBins - 1;
}

/// Cuts go where the curve is high already and, once much has risen, where the error is above its target.
void AdaptiveCurve::FindCuts() {
    constexpr double kModerateMeanRise = 0.15;
    constexpr double kExposureWeight = 3;
    const double urgency = utility::Clamped((totalRise_ / kAdaptiveBins - kModerateMeanRise) * 4, 0, 1);

    for (int k = 0; k < kAdaptiveBins; ++k) {
        if (rises_[k] > 0) continue;
        // Where the curve meets 0, rounding can take it just below, and the powers would then be NaN.
        const double height = std::max(curve_[k], 0.0);
        cuts_[k] = height * std::sqrt(height) - std::exchange(rises_[k], 0);
        if (urgency != 0 && k > 0 && ErrorDb(k) > targetsDb_[k]) {
            const double exposure = (ErrorDb(k) + kExposureDb - targetsDb_[k]) / strengthDb_;
            cuts_[k] += exposure * kExposureWeight * urgency * (limited_ ? 1 : std::pow(height, 0.33));
        }
        totalCut_ += cuts_[k];
    }
}

/// Holds the rises to a share of the cuts on offer, and the cuts to ten times the rises.
void AdaptiveCurve::Balance() {
    constexpr double kSmallestShare = 0.1;
    const double rate = params_.sampleRate;
    if (rate < kCurveRate) return;

    const double largestShare = rate == kCurveRate ? 0.85 : std::max(0.15, 0.5 - 0.4 * RateExcess(rate));
    if (totalRise_ > largestShare * totalCut_) {
        for (double& rise : rises_) rise *= largestShare * totalCut_ / totalRise_;
        totalRise_ = largestShare * totalCut_;
    } else if (totalRise_ < kSmallestShare * totalCut_) {
        for (double& cut : cuts_) cut *= totalRise_ / totalCut_ / kSmallestShare;
        totalCut_ = totalRise_ / kSmallestShare;
    }
}

void AdaptiveCurve::Bend(double strengthRatio) {
    const double ceiling = largestRise_ + 1;
    for (int k = 1; k < kAdaptiveBins; ++k) {
        if (rises_[k] != 0) {
            curve_[k] -= rises_[k];
        } else {
            const double cut = std::min(strengthRatio * ceiling, totalRise_ * cuts_[k] / totalCut_);
            curve_[k] = std::min(ceiling, cut + curve_[k]);
        }
    }
}

/// Keeps the curve smooth enough for the filter to follow.
void AdaptiveCurve::LimitSlope() {
    constexpr double kLargestStepDb = 20;
    const double step =
        kLargestStepDb / strengthDb_ / (1 + 1.25 * std::max(HighRateExcess(params_.sampleRate), 0.0));
    for (int k = 1; k < kAdaptiveBins; ++k)
        curve_[k] = curve_[k] < curve_[k - 1] - step ? curve_[k - 1] - step
                                                     : std::min(curve_[k - 1] + step, curve_[k]);
}

}  // namespace dsp::detail
