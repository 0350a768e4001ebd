/*
 * Runs the transforms of one size at one vector width. `MakeFFTEngine` turns the size into complex
 * points and dispatches to `MakeEngine`, which settles the width; the engine then builds its
 * tables for that width. Each later call wraps the caller's pointers in a source and a sink for
 * the shared passes. Scratch memory comes from the caller, at least `WorkBytes()` bytes per call.
 */
#include <kivaccelerate/detail/fft/engine.h>

#include <kivaccelerate/detail/dispatch.h>
#include <kivaccelerate/detail/fft/tables.h>

#include <algorithm>
#include <cstdint>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <kivaccelerate/detail/fft/engine.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/fft/real_passes_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::detail::HWY_NAMESPACE {
namespace {

constexpr std::size_t kCacheLineBytes = 64;

template <class T, std::size_t Lanes>
class VectorEngine final : public FFTEngine<T> {
public:
    VectorEngine(std::size_t points, FFTDomain domain)
        : tables_(points, Lanes, domain), points_(points), domain_(domain) {}

    std::size_t WorkBytes() const override {
        // The real domain adds `re` and `im`: 256 points in 8 lanes of float take (512 + 528) * 4
        // + 64 = 4224 bytes. Without them `Carve` would point past the end, so the real methods
        // need a real engine.
        const std::size_t spectrumValues = domain_ == FFTDomain::kReal ? 2 * PaddedPoints() : 0;
        return (2 * points_ + spectrumValues) * sizeof(T) + kCacheLineBytes;
    }

    void SplitForward(const T* inRe, const T* inIm, T* outRe, T* outIm, T scale,
                      unsigned char* work) const override {
        const SplitSource<D> source{inRe, inIm};
        if (scale == 1)
            ComplexForward(D(), source, SplitSink<D, false>{outRe, outIm}, tables_, Matrix(work));
        else
            ComplexForward(D(), source, SplitSink<D>{outRe, outIm, scale}, tables_, Matrix(work));
    }

    void Interleaved(const T* in, T* out, FFTDirection direction, T scale,
                     unsigned char* work) const override {
        // The inverse takes the scaling sink even at a scale of 1, because that sink also flips
        // the imaginary sign.
        if (direction == FFTDirection::kInverse)
            ComplexForward(D(), InterleavedSource<D, true>{in}, InterleavedSink<D>{out, scale, -1}, tables_,
                           Matrix(work));
        else if (scale == 1)
            ComplexForward(D(), InterleavedSource<D>{in}, InterleavedSink<D, false>{out}, tables_,
                           Matrix(work));
        else
            ComplexForward(D(), InterleavedSource<D>{in}, InterleavedSink<D>{out, scale}, tables_,
                           Matrix(work));
    }

    void RealForward(const T* in, T* out, unsigned char* work) const override {
        SamplesToSpectrum(D(), in, out, tables_, Carve(work));
    }

    void RealInverse(const T* in, T* out, T scale, unsigned char* work) const override {
        SpectrumToSamples(D(), in, out, scale, tables_, Carve(work));
    }

private:
    using D = hn::CappedTag<T, Lanes>;

    static T* Matrix(unsigned char* work) {
        // Unsigned wraparound gives the distance up to the next boundary: 48 for an address 16
        // bytes past one, 0 for an aligned one.
        const std::size_t toCacheLine = (0 - reinterpret_cast<std::uintptr_t>(work)) % kCacheLineBytes;
        return reinterpret_cast<T*>(work + toCacheLine);
    }

    /// Room for one bin more, in whole vectors.
    std::size_t PaddedPoints() const { return points_ + Lanes; }

    RealWork<T> Carve(unsigned char* work) const {
        T* matrix = Matrix(work);
        // The mirror pass also touches index `points_`, the partner of bin 0, hence the padding.
        T* re = matrix + 2 * points_;
        return {matrix, re, re + PaddedPoints()};
    }

    FFTTables<T> tables_;
    std::size_t points_;
    FFTDomain domain_;
};

/// Takes the widest vector whose columns are long enough to transpose in squares and to fill a leaf.
template <class T, std::size_t Lanes = hn::MaxLanes(hn::CappedTag<T, kMaxRadix>())>
std::unique_ptr<FFTEngine<T>> MakeEngine(std::size_t points, FFTDomain domain) {
    if constexpr (Lanes > 1) {
        // From 8 lanes the next widths are 4, then 1. In 8 lanes 32 points make only 4 rows, too
        // few; in 4 lanes their 8 rows suffice.
        constexpr std::size_t kNarrower = Lanes > kShortLeaf ? Lanes / 2 : 1;
        if (points / Lanes < std::max(Lanes, kShortLeaf)) return MakeEngine<T, kNarrower>(points, domain);
    }
    return std::make_unique<VectorEngine<T, Lanes>>(points, domain);
}

}  // namespace
}  // namespace kivaccelerate::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::detail {

template <class T>
std::unique_ptr<FFTEngine<T>> MakeFFTEngine(std::size_t size, FFTDomain domain) {
    // A single sample is not halved: zero points would give zero leaf rows, by which the tables
    // divide.
    const std::size_t points = domain == FFTDomain::kReal && size > 1 ? size / 2 : size;
    return KIVACCELERATE_DISPATCH(MakeEngine<T>)(points, domain);
}

template std::unique_ptr<FFTEngine<float>> MakeFFTEngine(std::size_t, FFTDomain);
template std::unique_ptr<FFTEngine<double>> MakeFFTEngine(std::size_t, FFTDomain);

}  // namespace kivaccelerate::detail
#endif
