#pragma once

#include <kivcore/export.h>

#include <vector>

namespace dsp {

/// Fits a linear predictor, x[n] ~ the sum of c[k] * x[n - k] for k from 1 to `order`, in double precision.
///
/// Every method writes `order` + 1 values of which a[0] is 1, but each has its own signs and order for the
/// rest. No call depends on an earlier one. One thread at a time; the static forms are safe on any.
class ZERIZIZERID_API LpcCoeffs {
public:
    LpcCoeffs();
    LpcCoeffs(const LpcCoeffs& other);
    LpcCoeffs& operator=(const LpcCoeffs& other);
    virtual ~LpcCoeffs();

    /// Lets LevinsonRecursion() work up to `order` without allocating.
    void ReserveMemory(unsigned order);

    /// a[k] = c[k], from the autocorrelation r[0] to r[order]; all 0 if r[0] is. A slight regularisation
    /// keeps a singular fit finite, though not stable.
    void LevinsonRecursion(unsigned order, const float* r, float* a);
    static void RunLevinsonRecursion(unsigned order, const float* r, float* a);

    /// a[k] = -c[k], by Burg's method. A stage that has only silence or no samples left takes a reflection
    /// coefficient of 1. Allocates.
    void BurgRecursion(const float* x, unsigned numSamples, float* a, unsigned order);
    static void RunBurgRecursion(const float* x, unsigned numSamples, float* a, unsigned order);

    /// a[k] = -c[order + 1 - k], the longest lag first, by least squares. All 0 where the block leaves the
    /// fit open, as silence and fewer than 2 * `order` samples do. Allocates.
    void Covariance(const float* x, unsigned numSamples, float* a, unsigned order);

private:
    std::vector<double> coeffs_;
    std::vector<double> prevCoeffs_;
};

}  // namespace dsp
