/*
 * Benchmarks the platform's real and complex FFTs in both directions and sets time limits for them
 * against FFTW. Prepare builds a transform and its arrays, and returns a callable that runs one
 * transform. The kernel table pairs those callables with names and sizes, and the targets pick the
 * kernels by patterns over these names, so a renamed kernel must still fit its pattern.
 */
#include <kivaccelerate/fft.h>

#include <harness/kernel.h>
#include <harness/targets.h>
#include <support/signals.h>

namespace dsp::bench {
namespace {

using kivaccelerate::AlignedVector;
using kivaccelerate::FFTOrderFor;
using kivaccelerate::transform::ComplexFFT;
using kivaccelerate::transform::RealFFT;

template <class Value>
AlignedVector<Value> NoiseOf(std::size_t count) {
    // For a complex Value, each noise sample becomes the real part and the imaginary part is zero.
    const test::Samples noise = test::Noise(count);
    return {noise.begin(), noise.end()};
}

enum class Direction { kForward, kInverse };

/// Out of place. Each array has `Extra` values more than the transform has points.
template <class Transform, class Value, std::size_t Extra, Direction Way>
auto Prepare(int size) {
    const auto points = static_cast<std::size_t>(size);
    // The transform and both arrays are made once and kept in the lambda, so a call spends its
    // time on the transform and not on setup.
    return [fft = Transform(FFTOrderFor(points)), in = NoiseOf<Value>(points + Extra),
            out = AlignedVector<Value>(points + Extra)]() mutable {
        if constexpr (Way == Direction::kForward)
            fft.Forward(in.data(), out.data());
        else
            fft.Inverse(in.data(), out.data());
    };
}

const std::initializer_list<int> kRealSizes = {256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
const std::initializer_list<int> kComplexSizes = {1024, 4096};

// The real transforms need two extra floats: 256 points give 129 complex bins, which take 258
// floats. Complex transforms have as many bins as points.
const Kernel kKernels[] = {
    {"platform/FFT/real forward", kRealSizes, Prepare<RealFFT<float>, float, 2, Direction::kForward>},
    {"platform/FFT/real inverse", kRealSizes, Prepare<RealFFT<float>, float, 2, Direction::kInverse>},
    {"platform/FFT/complex forward", kComplexSizes,
     Prepare<ComplexFFT<double>, std::complex<double>, 0, Direction::kForward>},
    {"platform/FFT/complex inverse", kComplexSizes,
     Prepare<ComplexFFT<double>, std::complex<double>, 0, Direction::kInverse>},
};

const Targets kTargets = {
    {.ours = "platform/FFT/real *", .against = "fftw/real *", .timeAtMost = 0.8},
    {.ours = "platform/FFT/complex *", .against = "fftw/complex *", .timeAtMost = 1.2},
};

}  // namespace
}  // namespace dsp::bench
