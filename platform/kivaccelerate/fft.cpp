/*
 * Builds the state that holds an FFT engine for one size and domain, and forwards each transform
 * to that engine. A caller makes the state, sets aside WorkBytes() bytes and passes both to a
 * transform, which turns its arguments into the engine's split, interleaved or real form and picks
 * the scale factor. Only real transforms of a single point are computed here.
 */
#include <kivaccelerate/fft.h>

#include <kivaccelerate/detail/fft/engine.h>

#include <stdexcept>

namespace kivaccelerate {

template <class T, FFTDomain Domain>
FFTState<T, Domain>::FFTState(unsigned order) : order_(order) {
    // This check comes before Size(), so that an excessive order neither reaches the shift in
    // Size(), undefined from the width of std::size_t on, nor asks for an enormous engine.
    if (order > kMaxFFTOrder) throw std::length_error("FFT order too large");
    engine_ = detail::MakeFFTEngine<T>(Size(), Domain);
    workBytes_ = engine_->WorkBytes();
}

template class FFTState<float, FFTDomain::kReal>;
template class FFTState<double, FFTDomain::kReal>;
template class FFTState<float, FFTDomain::kComplex>;
template class FFTState<double, FFTDomain::kComplex>;

namespace transform {
namespace {

using detail::FFTDirection;

// N is a power of two, so 1/N is exact in T: order 10 gives 1/1024.
template <class T, FFTDomain Domain>
T InverseScale(const FFTState<T, Domain>& state, FFTScaling scaling) {
    return scaling == FFTScaling::kDivideByN ? 1 / static_cast<T>(state.Size()) : 1;
}

}  // namespace

template <class T>
void FFTFwd(const T* in, T* out, const RealFFTState<T>& state, unsigned char* work) {
    // A single real sample is its own spectrum. in[0] is read before anything is written, so this
    // also works in place.
    if (state.Size() > 1) return state.Engine().RealForward(in, out, work);
    out[0] = in[0];
    out[1] = 0;
}

template <class T>
void FFTInv(const T* in, T* out, const RealFFTState<T>& state, unsigned char* work, FFTScaling scaling) {
    // For N = 1 the factor 1/N is 1, so both scalings give the same copy. in[1], the imaginary
    // part of the only bin, is ignored.
    if (state.Size() > 1) return state.Engine().RealInverse(in, out, InverseScale(state, scaling), work);
    out[0] = in[0];
}

template <class T>
void FFTFwd(const T* inRe, const T* inIm, T* outRe, T* outIm, const ComplexFFTState<T>& state,
            unsigned char* work) {
    state.Engine().SplitForward(inRe, inIm, outRe, outIm, 1, work);
}

// Swapping the parts of z gives i * conj(z). The conjugation flips the sign of the kernel's
// exponent, and the second swap takes the factor i and the conjugation away again. The scale is
// real, so it acts on both parts alike.
template <class T>
void FFTInv(const T* inRe, const T* inIm, T* outRe, T* outIm, const ComplexFFTState<T>& state,
            unsigned char* work, FFTScaling scaling) {
    // Exchanging the real and imaginary parts on both sides turns the forward transform into the inverse.
    state.Engine().SplitForward(inIm, inRe, outIm, outRe, InverseScale(state, scaling), work);
}

template <class T>
void FFTFwd(const std::complex<T>* in, std::complex<T>* out, const ComplexFFTState<T>& state,
            unsigned char* work) {
    // The standard lets an array of N std::complex<T> be accessed as 2N values of T, real part
    // first.
    state.Engine().Interleaved(reinterpret_cast<const T*>(in), reinterpret_cast<T*>(out),
                               FFTDirection::kForward, 1, work);
}

template <class T>
void FFTInv(const std::complex<T>* in, std::complex<T>* out, const ComplexFFTState<T>& state,
            unsigned char* work, FFTScaling scaling) {
    state.Engine().Interleaved(reinterpret_cast<const T*>(in), reinterpret_cast<T*>(out),
                               FFTDirection::kInverse, InverseScale(state, scaling), work);
}

#define KIVACCELERATE_INSTANTIATE_FFT(T)                                                                     \
    template void FFTFwd(const T*, T*, const RealFFTState<T>&, unsigned char*);                              \
    template void FFTInv(const T*, T*, const RealFFTState<T>&, unsigned char*, FFTScaling);                  \
    template void FFTFwd(const T*, const T*, T*, T*, const ComplexFFTState<T>&, unsigned char*);             \
    template void FFTInv(const T*, const T*, T*, T*, const ComplexFFTState<T>&, unsigned char*, FFTScaling); \
    template void FFTFwd(const std::complex<T>*, std::complex<T>*, const ComplexFFTState<T>&,                \
                         unsigned char*);                                                                    \
    template void FFTInv(const std::complex<T>*, std::complex<T>*, const ComplexFFTState<T>&,                \
                         unsigned char*, FFTScaling)

KIVACCELERATE_INSTANTIATE_FFT(float);
KIVACCELERATE_INSTANTIATE_FFT(double);

}  // namespace transform
}  // namespace kivaccelerate
