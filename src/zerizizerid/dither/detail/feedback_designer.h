#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/fft/ipp_fft.h>
#include <zerizizerid/utils/bezier.h>

#include <span>

namespace dsp::detail {

/// Turns a shaping curve into the weights of an error feedback.
///
/// They are the linear predictor of a process whose spectrum is the inverse of the one wanted, so the filter
/// that they make has minimum phase, and the least total error that the shape allows.
class FeedbackDesigner {
public:
    /// Samples the curve on a transform of `size` points, and writes as many weights as there is room for.
    /// A curve that is not a number gives zeros.
    void Design(CBezier& curve, double strengthDb, int size, std::span<double> weights);

private:
    using Doubles = kivaccelerate::AlignedVector<double>;

    void Prepare(int size);
    void SampleMagnitudes(CBezier& curve, double strengthDb);
    void MakeCentredResponse();
    void Autocorrelate(std::size_t order);
    void SolvePredictor(std::span<double> weights) const;

    IppFFT fft_;
    Doubles window_;
    Doubles spectrum_;
    Doubles response_;
    Doubles lagsDescending_;  ///< The longest lag first, which makes the recursion's sums plain dot products.
};

}  // namespace dsp::detail
