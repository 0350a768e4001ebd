/*
 * Turns a shaping curve into feedback weights by way of an autocorrelation. Design() runs the
 * other methods in a fixed order, and they hand their results on through the member buffers:
 * magnitudes in spectrum_, the windowed response in response_, its lags in lagsDescending_. Only a
 * change of transform size calls for Prepare() again.
 */
#include <zerizizerid/dither/detail/feedback_designer.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/fft/fft_window.h>
#include <zerizizerid/utils/decibels.h>

#include <algorithm>

namespace dsp::detail {

namespace vec = kivaccelerate::utility;

void FeedbackDesigner::Design(CBezier& curve, double strengthDb, int size, std::span<double> weights) {
    if (fft_.GetSize() != size) Prepare(size);
    SampleMagnitudes(curve, strengthDb);
    MakeCentredResponse();
    Autocorrelate(weights.size());
    SolvePredictor(weights);
}

void FeedbackDesigner::Prepare(int size) {
    const auto points = static_cast<std::size_t>(size);
    fft_.Init(size);
    spectrum_.resize(points);
    response_.resize(points);
    window_.resize(points / 2);
    GetFFTWindow(window_.data(), size / 2, 1, fftwindow::kKaiser140Db | fftwindow::kFallingHalf, 0);
}

// Gains centre on y = 0.5: a strength of 40 dB gives +20 dB at y = 1 and -20 dB at y = 0. The
// predictor inverts this, so the error falls where y is high.
void FeedbackDesigner::SampleMagnitudes(CBezier& curve, double strengthDb) {
    const std::size_t half = spectrum_.size() / 2;
    for (std::size_t k = 0; k <= half; ++k) {
        const double y = curve.GetBezier(static_cast<double>(k) / static_cast<double>(half));
        spectrum_[k] = DbToGain(strengthDb * (y - 0.5));
    }
    // The mirrored upper half makes the response real and even.
    for (std::size_t k = 1; k < half; ++k) spectrum_[2 * half - k] = spectrum_[k];
}

void FeedbackDesigner::MakeCentredResponse() {
    const std::size_t half = spectrum_.size() / 2;
    std::ranges::fill(response_, 0.0);
    fft_.FFT(spectrum_.data(), response_.data(), -1);

    // The loop writes indices 1 to 2 * half - 1 only.
    response_[0] = 0;
    for (std::size_t k = 0; k < half; ++k)
        response_[half + k] = response_[half - k] =
            0.5 * window_[k] * (spectrum_[k] / static_cast<double>(half));
}

/// The lag equal to the order counts as 0.
void FeedbackDesigner::Autocorrelate(std::size_t order) {
    lagsDescending_.assign(order + 1, 0.0);
    // DesignSize() can give fewer points than weights, such as 64 for 80; the lags past the
    // response then stay 0.
    for (std::size_t lag = 0; lag < std::min(order, response_.size()); ++lag)
        lagsDescending_[order - lag] =
            vec::DotProduct(response_.size() - lag, response_.data(), response_.data() + lag);
}

/// The Levinson-Durbin recursion.
void FeedbackDesigner::SolvePredictor(std::span<double> weights) const {
    std::ranges::fill(weights, 0.0);
    double errorEnergy = lagsDescending_.back();
    // The negated test also catches NaN.
    if (!(errorEnergy > 0)) return;

    for (std::size_t order = 0; order < weights.size(); ++order) {
        // Element j is the lag order - j, and element -1 the lag order + 1, which this round
        // brings in.
        const double* lagsFromOrder = lagsDescending_.data() + (weights.size() - order);
        const double predicted = vec::DotProduct(order, weights.data(), lagsFromOrder);
        const double reflection = (lagsFromOrder[-1] - predicted) / errorEnergy;
        // Both ends of a pair are read before either is written, so the update needs no second
        // buffer. With an odd order the middle weight pairs with itself, and both writes agree.
        for (std::size_t low = 0; 2 * low < order; ++low) {
            const double lower = weights[low];
            const double upper = weights[order - 1 - low];
            weights[low] = lower - reflection * upper;
            weights[order - 1 - low] = upper - reflection * lower;
        }
        weights[order] = reflection;
        errorEnergy *= 1 - reflection * reflection;
    }
}

}  // namespace dsp::detail
