#pragma once

#include <zerizizerid/dither/detail/adaptive_curve.h>
#include <zerizizerid/dither/detail/feedback_designer.h>
#include <zerizizerid/dither/detail/quantizer.h>
#include <zerizizerid/dither/dither.h>

#include <array>
#include <memory>
#include <optional>
#include <span>

namespace dsp {

/// One channel of a Dither: its noise, its error feedback and the design of that feedback.
class ZERIZIZERID_INTERNAL Dither::Stream {
public:
    explicit Stream(unsigned noiseSeed) : noise_(noiseSeed) {}

    /// Designs a new filter only if the density, shaping, adaptive mode or strength has changed.
    void SetParams(const Params& params);
    void GetParams(Params& params) const { params = params_; }

    void Initialize();
    void Deinitialize();
    void SetLastFrame() { lastFrame_ = true; }

    /// `out` may be `in`. A bad sample counts as 0, so it is dithered like silence.
    void ProcessBlock(const float* in, float* out, int frames);

private:
    static constexpr std::size_t kMaxOrder = detail::kAdaptiveBins;
    using Weights = std::array<double, kMaxOrder>;

    /// The ramps of the feedback at the two ends of a block; a length of 0 means none.
    struct Fades {
        double Apply(double feedback, int frame, int framesLeft) const;

        int in = 0;
        int out = 0;
    };

    Fades StartBlock(int frames);
    void ProcessUnfiltered(const detail::Quantizer& quantizer, const float* in, float* out, int frames);
    void ProcessFiltered(const detail::Quantizer& quantizer, Fades fades, const float* in, float* out,
                         int frames);
    void Adapt(const float* in, int frame, int framesLeft);
    void AimAt(const detail::BinValues& signalDb);
    std::size_t DesignShapingFilter(double strengthDb, const detail::BinValues* signalDb, Weights& weights);

    Params params_;
    double amplitude_ = 1;
    bool started_ = false;
    bool lastFrame_ = false;
    detail::DitherNoise noise_;

    double lastError_ = 0;
    Weights errors_{};  ///< The newest first. Those beyond the order stand still.
    Weights weights_{};
    std::size_t order_ = 0;
    Weights weightSteps_{};
    int stepsLeft_ = 0;

    // Made when they are first needed.
    std::unique_ptr<detail::FeedbackDesigner> designer_;
    std::unique_ptr<detail::MaskerAnalyzer> analyzer_;
    std::optional<detail::BinValues> resampledCurve_;
};

}  // namespace dsp
