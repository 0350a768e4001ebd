/*
 * Checks the arguments of an FFT call and passes them on to the plan that the object owns. The
 * FFT() overloads all end in one shared helper, which returns a status before any array is
 * touched; the in-place forms pass the same arrays as source and destination. The two divided
 * transforms add a scaling pass after a successful run.
 */
#include <zerizizerid/fft/ipp_fft.h>

#include <bit>
#include <cstddef>
#include <span>
#include <utility>

namespace dsp {

using kivaccelerate::transform::ComplexFFT;
using kivaccelerate::transform::RealFFT;

namespace {

constexpr int kForward = 1;

template <class Transform, class... Values>
int Run(Transform* transform, int dir, Values*... arrays) {
    // A missing plan is reported ahead of a null array when both apply.
    if (!transform) return kFFTNotInitialised;
    if ((!arrays || ...)) return kFFTNullArray;

    if (dir == kForward)
        transform->Forward(arrays...);
    else
        transform->InverseUnscaled(arrays...);
    return kFFTOk;
}

template <class T>
int RunForwardDividedByN(RealFFT<T>* transform, const T* src, T* dst) {
    if (const int status = Run(transform, kForward, src, dst); status != kFFTOk) return status;

    const std::size_t bins = transform->Size() / 2 + 1;
    const T scale = T{1} / static_cast<T>(transform->Size());
    // The output holds N + 2 values, not N: for N = 8, 5 bins or 10 values are multiplied by 1/8.
    for (T& value : std::span{dst, 2 * bins}) value *= scale;
    return kFFTOk;
}

}  // namespace

template <class Transform>
IppFFTPlan<Transform>::IppFFTPlan(IppFFTPlan& other) noexcept : transform_(std::move(other.transform_)) {}

template <class Transform>
IppFFTPlan<Transform>& IppFFTPlan<Transform>::operator=(IppFFTPlan& other) noexcept {
    if (this != &other) transform_ = std::move(other.transform_);
    return *this;
}

template <class Transform>
void IppFFTPlan<Transform>::Init(int n) {
    // The old plan goes first, so a rejected size leaves none behind: after Init(16), Init(12)
    // makes GetSize() return 0.
    DeInit();
    const auto size = static_cast<std::size_t>(n);
    if (n > 0 && std::has_single_bit(size))
        transform_ = std::make_unique<Transform>(kivaccelerate::FFTOrderFor(size));
}

template <class Transform>
void IppFFTPlan<Transform>::DeInit() {
    transform_.reset();
}

template <class Transform>
int IppFFTPlan<Transform>::GetSize() const {
    return transform_ ? static_cast<int>(transform_->Size()) : 0;
}

// The template's members are defined in this source file, so each transform type needs its
// instantiation here. The last one serves both IppFFT32R and IppFFT32fReal.
template class IppFFTPlan<ComplexFFT<double>>;
template class IppFFTPlan<ComplexFFT<float>>;
template class IppFFTPlan<RealFFT<double>>;
template class IppFFTPlan<RealFFT<float>>;

int IppFFT::FFT(double* srcRe, double* srcIm, double* dstRe, double* dstIm, int dir) {
    return Run(transform_.get(), dir, srcRe, srcIm, dstRe, dstIm);
}

int IppFFT::FFT(double* re, double* im, int dir) {
    return FFT(re, im, re, im, dir);
}

int IppFFT32::FFT(float* srcRe, float* srcIm, float* dstRe, float* dstIm, int dir) {
    return Run(transform_.get(), dir, srcRe, srcIm, dstRe, dstIm);
}

int IppFFT32::FFT(float* re, float* im, int dir) {
    return FFT(re, im, re, im, dir);
}

int IppFFT32R::FFT(float* src, float* dst, int dir) {
    return Run(transform_.get(), dir, src, dst);
}

int IppFFT32R::FFT(float* buf, int dir) {
    return FFT(buf, buf, dir);
}

int IppFFT64fReal::FFT(double* src, double* dst) {
    return RunForwardDividedByN(transform_.get(), src, dst);
}

int IppFFT32fReal::FFT(float* src, float* dst) {
    return RunForwardDividedByN(transform_.get(), src, dst);
}

}  // namespace dsp
