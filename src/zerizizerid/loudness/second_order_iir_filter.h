#pragma once

#include <kivcore/export.h>

namespace dsp {

namespace detail {
class KWeighting;
}

/// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct SecondOrderIIRCoefficients {
    double a1 = 0;
    double a2 = 0;
    double b0 = 0;
    double b1 = 0;
    double b2 = 0;
};

/// A second-order section in direct form II for one channel. It computes in double precision and keeps its
/// history in single precision.
///
/// The output is silence until SetCoefficients(). No latency, and nothing allocates. One thread at a time.
class ZERIZIZERID_API SecondOrderIIRFilter {
public:
    /// Keeps the history. Coefficients with a NaN or an infinity among them are refused, and leave those in
    /// force. The output of an unstable filter grows until it overflows; its history then starts again from
    /// rest, so that none of it outlives the coefficients.
    void SetCoefficients(const SecondOrderIIRCoefficients& coefficients);

    /// Forgets the history and keeps the coefficients.
    void Reset() { state1_ = state2_ = 0; }

    /// `out` may be `in`. A NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence.
    void Process(const float* in, float* out, unsigned long long frames);

private:
    friend class detail::KWeighting;

    float Step(float x) {
        const SecondOrderIIRCoefficients& c = coefficients_;
        const double state = x - c.a1 * state1_ - c.a2 * state2_;
        const double y = c.b0 * state + c.b1 * state1_ + c.b2 * state2_;
        state2_ = state1_;
        state1_ = static_cast<float>(state);
        return static_cast<float>(y);
    }

    double state1_ = 0;
    double state2_ = 0;
    SecondOrderIIRCoefficients coefficients_;
};

}  // namespace dsp
