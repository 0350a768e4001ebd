#pragma once

#include <zerizizerid/dither/detail/adaptive_curve.h>
#include <zerizizerid/dither/dither.h>
#include <zerizizerid/dither/white_noise.h>

#include <kivaccelerate/ordinary_samples.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace dsp::detail {

/// Rounds samples to the target word. Dither, feedback and error are in units of a 16-bit step.
class Quantizer {
public:
    struct Result {
        float sample;
        double error;  ///< With the dither, but not the clipping. Always finite.
    };

    explicit Quantizer(const Dither::Params& params)
        : stepsPerUnit_(std::exp2(params.targetBits - 16.0)),
          exactStep_(1 / stepsPerUnit_),
          step_(static_cast<float>(exactStep_)),
          rounding_(params.symmetric ? 0.5 : 0) {}

    double StepsPerUnit() const { return stepsPerUnit_; }

    Result Round(float sample, double feedback, double dither) const {
        constexpr auto kFullScale = static_cast<float>(kDitherFullScale);
        const double wanted = sample * kDitherFullScale - feedback;
        const double steps = std::floor(stepsPerUnit_ * (wanted + dither) + rounding_);
        const float rounded = static_cast<float>(steps) * step_;
        // Far beyond any word and any ordinary sample, where only a huge dither amount puts the feedback, the
        // float's rounding would add an error of its own to each error fed back, and keep one going long
        // after the amount is back.
        const double error = (std::abs(rounded) < kBeyondAnyWord ? rounded : steps * exactStep_) - wanted;
        const float clipped = std::min(kFullScale - step_, std::max(-kFullScale, rounded));
        return {clipped / kFullScale, std::isfinite(error) ? error : 0};
    }

private:
    /// In units of a 16-bit step: 32 times the loudest ordinary sample, so that a loud one is rounded as
    /// ever.
    static constexpr double kBeyondAnyWord =
        32 * double{kivaccelerate::utility::kOrdinaryLimit} * kDitherFullScale;

    double stepsPerUnit_;
    double exactStep_;
    float step_;
    double rounding_;
};

/// Draws dither of each density.
class DitherNoise {
public:
    explicit DitherNoise(unsigned seed) : source_(seed) {}

    double Uniform() { return source_.fRandom(); }

    void Restart() { previous_ = 0; }

    double Next(DitherPDF pdf, double amplitude) {
        switch (pdf) {
            case DitherPDF::kRectangular: return Rectangular(amplitude);
            case DitherPDF::kTriangular: return Triangular(amplitude);
            case DitherPDF::kHighPassTriangular: return Differenced(Rectangular(amplitude));
            case DitherPDF::kGaussian: return source_.fGaussian(amplitude);
            case DitherPDF::kHighPassGaussian: return Differenced(source_.fGaussian(amplitude));
            default: return 0;
        }
    }

    /// Calls `use(i, Next(pdf, amplitude))` for each i below `count`, choosing the density only once.
    template <class Use>
    void ForEach(DitherPDF pdf, double amplitude, int count, Use use) {
        // A copy on the stack, which nothing else can reach, keeps the state out of memory where it can.
        DitherNoise noise = *this;
        const auto draw = [&](auto next) {
            for (int i = 0; i < count; ++i) use(i, next());
        };
        switch (pdf) {
            case DitherPDF::kRectangular: draw([&] { return noise.Rectangular(amplitude); }); break;
            case DitherPDF::kTriangular: draw([&] { return noise.Triangular(amplitude); }); break;
            case DitherPDF::kHighPassTriangular:
                draw([&] { return noise.Differenced(noise.Rectangular(amplitude)); });
                break;
            case DitherPDF::kGaussian: draw([&] { return noise.source_.fGaussian(amplitude); }); break;
            case DitherPDF::kHighPassGaussian:
                draw([&] { return noise.Differenced(noise.source_.fGaussian(amplitude)); });
                break;
            default: draw([] { return 0.0; });
        }
        *this = noise;
    }

private:
    double Rectangular(double amplitude) { return (Uniform() - 0.5) * amplitude; }

    double Triangular(double amplitude) {
        const double first = Uniform();
        return (first - 1 + Uniform()) * amplitude;
    }

    double Differenced(double value) { return value - std::exchange(previous_, value); }

    WhiteNoise source_;
    double previous_ = 0;
};

}  // namespace dsp::detail
