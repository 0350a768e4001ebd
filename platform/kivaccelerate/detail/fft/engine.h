#pragma once

#include <kivaccelerate/fft.h>

#include <cstddef>
#include <memory>

namespace kivaccelerate::detail {

enum class FFTDirection { kForward, kInverse };

/// The transforms of one size on one instruction set. The layout of the tables depends on the vector
/// width, so the instruction set is chosen once, when the engine is made, and not on every call.
///
/// Results are multiplied by `scale`. An engine serves only the domain that it was made for.
template <class T>
class FFTEngine {
public:
    virtual ~FFTEngine() = default;

    virtual std::size_t WorkBytes() const = 0;

    virtual void SplitForward(const T* inRe, const T* inIm, T* outRe, T* outIm, T scale,
                              unsigned char* work) const = 0;
    virtual void Interleaved(const T* in, T* out, FFTDirection direction, T scale,
                             unsigned char* work) const = 0;

    /// For two samples or more.
    virtual void RealForward(const T* in, T* out, unsigned char* work) const = 0;
    virtual void RealInverse(const T* in, T* out, T scale, unsigned char* work) const = 0;
};

/// The engine for `size` points, a power of two, on the best instruction set of this machine.
template <class T>
std::unique_ptr<FFTEngine<T>> MakeFFTEngine(std::size_t size, FFTDomain domain);

}  // namespace kivaccelerate::detail
