#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/fft.h>

#include <array>
#include <span>

namespace dsp::declick {

inline constexpr int kMaxOrder = 130;

/// An autoregressive model of a stretch of audio, by the autocorrelation method. Only construction allocates.
class PredictionModel {
public:
    /// `order` is from 0 to kMaxOrder. Fit() takes up to `maxSamples`.
    PredictionModel(int order, int maxSamples);

    int Order() const { return order_; }

    /// False if the samples are silent, not finite, or too predictable for a model of this order. The
    /// other results are valid only after true.
    bool Fit(std::span<const float> samples);

    /// The size of each sample's prediction error. Order() samples before `block` are read too.
    void AbsoluteResidual(const float* block, std::span<float> residual) const;

    /// Lags 0 to Order() of the autocorrelation of the prediction-error filter.
    std::span<const double> ErrorFilterAutocorrelation() const {
        return std::span{errorFilterAutocorrelation_}.first(order_ + 1);
    }

private:
    std::span<const float> Autocorrelate(std::span<const float> samples);
    bool SolvePredictor(std::span<const float> autocorrelation);
    void CorrelateErrorFilter();

    int order_;
    kivaccelerate::transform::RealFFT<float> fft_;
    kivaccelerate::AlignedVector<float> signal_;
    kivaccelerate::AlignedVector<float> spectrum_;
    std::array<float, kMaxOrder + 1> predictor_{-1};  ///< -1, then the weights of lags 1, 2, ...
    std::array<double, kMaxOrder + 1> errorFilterAutocorrelation_{};
};

}  // namespace dsp::declick
