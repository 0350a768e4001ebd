/*
 * Fits weights that predict each sample from the ones before it, and measures how far a block
 * departs from that prediction. Fit() takes the autocorrelation through the FFT, solves for the
 * weights, then correlates the resulting error filter with itself. AbsoluteResidual() runs that
 * same filter over a block, so it needs a successful Fit() first.
 */
#include <kivaccelerate/utility.h>
#include <zerizizerid/declick/detail/prediction_model.h>

#include <algorithm>
#include <cassert>

namespace dsp::declick {

namespace vec = kivaccelerate::utility;

// Only lags up to the order are read, so that much padding keeps them clear of the circular wrap.
PredictionModel::PredictionModel(int order, int maxSamples)
    : order_(order),
      fft_(kivaccelerate::FFTOrderFor(static_cast<std::size_t>(maxSamples) + order + 1)),
      signal_(fft_.Size()),
      spectrum_(fft_.Size() + 2) {
    assert(order >= 0 && order <= kMaxOrder);
}

bool PredictionModel::Fit(std::span<const float> samples) {
    if (!SolvePredictor(Autocorrelate(samples))) return false;
    CorrelateErrorFilter();
    return true;
}

void PredictionModel::AbsoluteResidual(const float* block, std::span<float> residual) const {
    std::array<float, kMaxOrder + 1> oldestFirst;
    std::reverse_copy(predictor_.begin(), predictor_.begin() + order_ + 1, oldestFirst.begin());
    // Reversed, the filter's -1 falls on the current sample and its last weight on the one
    // `order_` samples earlier. This yields prediction minus sample, whose sign Abs() then drops.
    vec::SlidingDotProduct(residual.size(), block - order_, order_ + 1, oldestFirst.data(), residual.data());
    vec::Abs(residual.size(), residual.data(), residual.data());
}

std::span<const float> PredictionModel::Autocorrelate(std::span<const float> samples) {
    assert(samples.size() + order_ < signal_.size());
    std::fill(std::copy(samples.begin(), samples.end(), signal_.begin()), signal_.end(), 0.0f);
    fft_.Forward(signal_.data(), spectrum_.data());
    for (std::size_t re = 0; re < spectrum_.size(); re += 2) {
        spectrum_[re] = spectrum_[re] * spectrum_[re] + spectrum_[re + 1] * spectrum_[re + 1];
        spectrum_[re + 1] = 0;
    }
    // The inverse transform of the power spectrum is the autocorrelation. A constant scale factor
    // would not matter, since the solver uses only ratios of lags.
    fft_.Inverse(spectrum_.data(), signal_.data());
    return std::span{signal_}.first(order_ + 1);
}

// The Levinson-Durbin recursion.
bool PredictionModel::SolvePredictor(std::span<const float> autocorrelation) {
    double error = autocorrelation[0];
    for (int stage = 1; stage <= order_; ++stage) {
        // Written this way round, the test also stops on NaN.
        if (!(error > 0)) return false;
        double predicted = 0;
        for (int lag = 1; lag < stage; ++lag)
            predicted += static_cast<double>(predictor_[lag]) * autocorrelation[stage - lag];
        // For lags 1, 0.5, 0.4 the first stage gives weight 0.5 and error 0.75. The second gives
        // (0.4 - 0.25) / 0.75 = 0.2, which turns the weights into 0.4 and 0.2.
        const double reflection = (autocorrelation[stage] - predicted) / error;
        // Each pair is read before either is written, because both updates need the old values.
        for (int low = 1, high = stage - 1; low <= high; ++low, --high) {
            const double lowWeight = predictor_[low];
            const double highWeight = predictor_[high];
            predictor_[low] = static_cast<float>(lowWeight - reflection * highWeight);
            predictor_[high] = static_cast<float>(highWeight - reflection * lowWeight);
        }
        predictor_[stage] = static_cast<float>(reflection);
        error *= 1 - reflection * reflection;
    }
    return true;
}

void PredictionModel::CorrelateErrorFilter() {
    for (int lag = 0; lag <= order_; ++lag) {
        double sum = 0;
        for (int i = 0; i + lag <= order_; ++i) sum += predictor_[i] * predictor_[i + lag];
        errorFilterAutocorrelation_[lag] = sum;
    }
}

}  // namespace dsp::declick
