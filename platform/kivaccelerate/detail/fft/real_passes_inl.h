// Real transforms at half length. Read as interleaved pairs, 2H real samples are H complex points; each
// bin of the real spectrum is then a mix of one bin of theirs and its mirror image, and the other way round.

#if defined(KIVACCELERATE_FFT_REAL_PASSES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef KIVACCELERATE_FFT_REAL_PASSES_INL_H
#undef KIVACCELERATE_FFT_REAL_PASSES_INL_H
#else
#define KIVACCELERATE_FFT_REAL_PASSES_INL_H
#endif

#include <kivaccelerate/detail/fft/complex_passes_inl.h>

#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::detail::HWY_NAMESPACE {

/// Mixes every bin k below H/2 with bin H - k, where H is `points`. It turns the half-length spectrum into
/// twice the real one, and the conjugate of the real spectrum into twice that of the half-length one.
template <class D, class Source, class Sink, class T>
HWY_NOINLINE void MirrorPass(D d, const Source source, const Sink sink, std::size_t points,
                             const T* twiddleRows) {
    constexpr std::size_t kLanes = hn::MaxLanes(d);
    const RowSource<D> twiddles{twiddleRows};

    for (std::size_t bin = 0; bin < points / 2; bin += kLanes) {
        const std::size_t mirror = points - bin - (kLanes - 1);
        const ComplexVec<D> low = source.Load(bin);
        const ComplexVec<D> high = source.LoadReversed(mirror);

        const ComplexVec<D> even{hn::Add(low.re, high.re), hn::Sub(low.im, high.im)};
        const ComplexVec<D> odd =
            Times<D>({hn::Sub(low.re, high.re), hn::Add(low.im, high.im)}, twiddles.Load(bin / kLanes));
        sink.Store({hn::Add(even.re, odd.re), hn::Add(even.im, odd.im)}, bin);
        sink.StoreReversed({hn::Sub(even.re, odd.re), hn::Sub(odd.im, even.im)}, mirror);
    }
}

/// The work area of a real transform. `re` and `im` hold the half-length spectrum and one bin more.
template <class T>
struct RealWork {
    T* matrix;
    T* re;
    T* im;
};

template <class D, class T>
HWY_INLINE void SamplesToSpectrum(D d, const T* in, T* out, const FFTTables<T>& tables, RealWork<T> work) {
    const std::size_t points = tables.rows * hn::MaxLanes(d);
    const auto [matrix, re, im] = work;
    ComplexForward(d, InterleavedSource<D>{in}, SplitSink<D, false>{re, im}, tables, matrix);
    re[points] = re[0];
    im[points] = im[0];
    MirrorPass(d, SplitSource<D>{re, im}, InterleavedSink<D>{out, 0.5, 1}, points,
               tables.mirrorTwiddles.data());

    // The bins that are their own mirror images.
    out[points] = re[points / 2];
    out[points + 1] = -im[points / 2];
    out[0] = re[0] + im[0];
    out[1] = 0;
    out[2 * points] = re[0] - im[0];
    out[2 * points + 1] = 0;
}

template <class D, class T>
HWY_INLINE void SpectrumToSamples(D d, const T* in, T* out, T scale, const FFTTables<T>& tables,
                                  RealWork<T> work) {
    const std::size_t points = tables.rows * hn::MaxLanes(d);
    const auto [matrix, re, im] = work;
    MirrorPass(d, InterleavedSource<D, true>{in}, SplitSink<D, false>{re, im}, points,
               tables.mirrorTwiddles.data());

    // The bins that are their own mirror images.
    re[points / 2] = 2 * in[points];
    im[points / 2] = 2 * in[points + 1];
    re[0] = in[0] + in[2 * points];
    im[0] = in[2 * points] - in[0];

    ComplexForward(d, SplitSource<D>{re, im}, InterleavedSink<D>{out, scale, -1}, tables, matrix);
}

}  // namespace kivaccelerate::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
