#pragma once

/// @file
/// Power-of-two FFTs, real and complex, in float and double.
///
/// Most callers want a transform::RealFFT or transform::ComplexFFT, which bring their own work area:
///
///     kivaccelerate::transform::RealFFT<float> fft(10);  // N = 1024
///     fft.Forward(samples, spectrum);                    // N samples to N + 2 floats
///     fft.Inverse(spectrum, samples);                    // the same samples again
///
/// The forward kernel is e^(-j2πkn/N) and is unscaled; the inverse divides by N unless told not to.
/// Arrays need no particular alignment, though those of an AlignedVector are fastest. An output is
/// either the very same array as its input or does not overlap it, and then the input is left intact.
/// Making a state allocates; a transform never does.

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>

#include <bit>
#include <complex>
#include <cstddef>
#include <memory>

namespace kivaccelerate {

namespace detail {
template <class T>
class FFTEngine;
}

inline constexpr unsigned kMaxFFTOrder = 30;

/// The smallest order with 2^order >= `size`.
constexpr unsigned FFTOrderFor(std::size_t size) {
    return size <= 1 ? 0 : static_cast<unsigned>(std::bit_width(size - 1));
}

enum class FFTDomain { kReal, kComplex };

/// What an inverse transform does about the factor N that a round trip gains.
enum class FFTScaling { kDivideByN, kNone };

/// The tables for transforms of N = 2^order points. They are immutable: copies share them, and any
/// number of threads may use one state at once, each with a work area of its own.
template <class T, FFTDomain Domain>
class ZERIZIZERID_API FFTState {
public:
    /// Throws std::length_error above kMaxFFTOrder.
    explicit FFTState(unsigned order);

    unsigned Order() const { return order_; }
    std::size_t Size() const { return std::size_t{1} << order_; }

    /// The size of the work area that every transform with this state needs. The area may have any
    /// alignment and holds nothing between calls.
    std::size_t WorkBytes() const { return workBytes_; }

    const detail::FFTEngine<T>& Engine() const { return *engine_; }

private:
    std::shared_ptr<const detail::FFTEngine<T>> engine_;
    unsigned order_;
    std::size_t workBytes_;
};

template <class T>
using RealFFTState = FFTState<T, FFTDomain::kReal>;
template <class T>
using ComplexFFTState = FFTState<T, FFTDomain::kComplex>;

using FFTState_Float = RealFFTState<float>;
using FFTState_Double = RealFFTState<double>;
using FFTState_Complex_Double_Deinterleaved = ComplexFFTState<double>;

namespace transform {

/// N real samples to bins 0 .. N/2 as (real, imaginary) pairs: N + 2 values, or 2 for N = 1. The
/// imaginary parts of bins 0 and N/2 are written as 0.
template <class T>
ZERIZIZERID_API void FFTFwd(const T* in, T* out, const RealFFTState<T>& state, unsigned char* work);

/// Bins 0 .. N/2 to N real samples. The imaginary parts of bins 0 and N/2 are ignored.
template <class T>
ZERIZIZERID_API void FFTInv(const T* in, T* out, const RealFFTState<T>& state, unsigned char* work,
                            FFTScaling scaling = FFTScaling::kDivideByN);

/// N complex values, split into an array of real parts and one of imaginary parts.
template <class T>
ZERIZIZERID_API void FFTFwd(const T* inRe, const T* inIm, T* outRe, T* outIm, const ComplexFFTState<T>& state,
                            unsigned char* work);
template <class T>
ZERIZIZERID_API void FFTInv(const T* inRe, const T* inIm, T* outRe, T* outIm, const ComplexFFTState<T>& state,
                            unsigned char* work, FFTScaling scaling = FFTScaling::kDivideByN);

/// N interleaved complex values.
template <class T>
ZERIZIZERID_API void FFTFwd(const std::complex<T>* in, std::complex<T>* out, const ComplexFFTState<T>& state,
                            unsigned char* work);
template <class T>
ZERIZIZERID_API void FFTInv(const std::complex<T>* in, std::complex<T>* out, const ComplexFFTState<T>& state,
                            unsigned char* work, FFTScaling scaling = FFTScaling::kDivideByN);

/// The forward transforms of `count` signals of 64 real samples, taken side by side: each bin is exactly what
/// FFTFwd() with a RealFFTState<float> of order 6 gives. Sample i of signal s is rows[i][s] * weights[i].
/// Bin k, for k = 0 .. 31, goes to re[k * stride + s] and im[k * stride + s]; the Nyquist bin is left out.
ZERIZIZERID_API void FFTFwd64OfColumns(std::size_t count, const float* const* rows, const float* weights,
                                       float* re, float* im, std::size_t stride);

/// Blends the magnitudes of the bins of FFTFwd64OfColumns() into running averages: for bin k of signal s,
/// average[k * stride + s] = average[k * stride + s] * retention + magnitude * weight, where magnitude is
/// sqrt(re * re + im * im). The bits are those of FFTFwd64OfColumns(), Magnitude(), MulConstant_InPlace() and
/// AddProductConstant() in turn.
ZERIZIZERID_API void BlendFFTFwd64MagnitudesOfColumns(std::size_t count, const float* const* rows,
                                                      const float* weights, float retention, float weight,
                                                      float* average, std::size_t stride);

/// A state together with a work area, for one thread at a time. A copy shares the tables and gets its
/// own work area. The transforms take the arrays of the matching FFTFwd() or FFTInv().
template <class State>
class ZERIZIZERID_VISIBLE_TYPE FFTImpl {
public:
    explicit FFTImpl(unsigned order) : state_(order), work_(state_.WorkBytes()) {}

    unsigned Order() const { return state_.Order(); }
    std::size_t Size() const { return state_.Size(); }

    template <class... Values>
    void Forward(Values*... arrays) {
        FFTFwd(arrays..., state_, work_.data());
    }

    template <class... Values>
    void Inverse(Values*... arrays) {
        FFTInv(arrays..., state_, work_.data());
    }

    /// After Forward(), gives N times the input.
    template <class... Values>
    void InverseUnscaled(Values*... arrays) {
        FFTInv(arrays..., state_, work_.data(), FFTScaling::kNone);
    }

private:
    State state_;
    AlignedVector<unsigned char> work_;
};

template <class T>
using RealFFT = FFTImpl<RealFFTState<T>>;
template <class T>
using ComplexFFT = FFTImpl<ComplexFFTState<T>>;

}  // namespace transform
}  // namespace kivaccelerate
