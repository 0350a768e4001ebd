#pragma once

/// @file
/// FFT objects that are planned once, for a power-of-two length N, and then run many times.
///
/// `dir` selects the forward transform, e^(-j2πkn/N), when it is exactly 1, and the inverse for every
/// other value. A real spectrum is N + 2 values: bins 0 .. N/2 as (real, imaginary) pairs. Every FFT()
/// returns one of the statuses below, and touches no array unless that is kFFTOk.
/// Only Init() allocates. One thread at a time.

#include <kivaccelerate/fft.h>
#include <kivcore/export.h>

#include <memory>

namespace dsp {

inline constexpr int kFFTOk = 0;
inline constexpr int kFFTNotInitialised = 1;
inline constexpr int kFFTNullArray = -8;

/// The life cycle that the five FFT classes share.
///
/// Copying moves the plan: the source is left uninitialised, and can be given Init() again.
template <class Transform>
class ZERIZIZERID_API IppFFTPlan {
public:
    IppFFTPlan() = default;
    explicit IppFFTPlan(int n) { Init(n); }

    IppFFTPlan(IppFFTPlan& other) noexcept;
    IppFFTPlan& operator=(IppFFTPlan& other) noexcept;
    IppFFTPlan(IppFFTPlan&&) noexcept = default;
    IppFFTPlan& operator=(IppFFTPlan&&) noexcept = default;

    /// Replaces the plan by one for `n` points. Anything but a positive power of two leaves the object
    /// uninitialised.
    void Init(int n);
    void DeInit();

    /// N, or 0 while uninitialised.
    int GetSize() const;

protected:
    ~IppFFTPlan() = default;

    std::unique_ptr<Transform> transform_;
};

/// Complex double FFT on split arrays of N. Neither direction scales: a round trip multiplies by N.
class ZERIZIZERID_API IppFFT : public IppFFTPlan<kivaccelerate::transform::ComplexFFT<double>> {
public:
    using IppFFTPlan::IppFFTPlan;

    int FFT(double* srcRe, double* srcIm, double* dstRe, double* dstIm, int dir);
    int FFT(double* re, double* im, int dir);
};

/// Complex float FFT on split arrays of N. Neither direction scales: a round trip multiplies by N.
class ZERIZIZERID_API IppFFT32 : public IppFFTPlan<kivaccelerate::transform::ComplexFFT<float>> {
public:
    using IppFFTPlan::IppFFTPlan;

    int FFT(float* srcRe, float* srcIm, float* dstRe, float* dstIm, int dir);
    int FFT(float* re, float* im, int dir);
};

/// Real float FFT between N samples and N + 2 spectrum values. Neither direction scales, and the
/// inverse ignores the imaginary parts of bins 0 and N/2.
class ZERIZIZERID_API IppFFT32R : public IppFFTPlan<kivaccelerate::transform::RealFFT<float>> {
public:
    using IppFFTPlan::IppFFTPlan;

    int FFT(float* src, float* dst, int dir);

    /// In place: `buf` holds N + 2 values.
    int FFT(float* buf, int dir);
};

/// Forward real double FFT, divided by N so that bin 0 is the mean of the input.
class ZERIZIZERID_API IppFFT64fReal : public IppFFTPlan<kivaccelerate::transform::RealFFT<double>> {
public:
    using IppFFTPlan::IppFFTPlan;

    int FFT(double* src, double* dst);
};

/// Forward real float FFT, divided by N so that bin 0 is the mean of the input.
class ZERIZIZERID_API IppFFT32fReal : public IppFFTPlan<kivaccelerate::transform::RealFFT<float>> {
public:
    using IppFFTPlan::IppFFTPlan;

    int FFT(float* src, float* dst);
};

}  // namespace dsp
