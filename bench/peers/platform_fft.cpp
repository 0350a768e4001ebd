// Packages: libfftw3-dev
// Libraries: fftw3f fftw3

#include <kivaccelerate/aligned_vector.h>

#include <harness/kernel.h>

#include <fftw3.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace dsp::bench {
namespace {

/// Measures an out-of-place plan on two arrays of `count` values, and returns the action that runs it.
///
/// The arrays hold zeros, which take FFTW as long as any signal does. Its real inverse overwrites the
/// input, so a signal would grow without bound, and restoring it each time would count against FFTW.
template <class Value, class MakePlan, class Plan>
auto Planned(int count, MakePlan makePlan, void (*execute)(Plan*), void (*destroy)(Plan*)) {
    kivaccelerate::AlignedVector<Value> in(count), out(count);
    std::unique_ptr<Plan, void (*)(Plan*)> plan(makePlan(in.data(), out.data()), destroy);
    std::fill(in.begin(), in.end(), Value{});
    return
        [execute, plan = std::move(plan), in = std::move(in), out = std::move(out)] { execute(plan.get()); };
}

auto RealForward(int size) {
    const auto makePlan = [size](float* in, float* out) {
        return fftwf_plan_dft_r2c_1d(size, in, reinterpret_cast<fftwf_complex*>(out), FFTW_MEASURE);
    };
    return Planned<float>(size + 2, makePlan, fftwf_execute, fftwf_destroy_plan);
}

auto RealInverse(int size) {
    const auto makePlan = [size](float* in, float* out) {
        return fftwf_plan_dft_c2r_1d(size, reinterpret_cast<fftwf_complex*>(in), out, FFTW_MEASURE);
    };
    return Planned<float>(size + 2, makePlan, fftwf_execute, fftwf_destroy_plan);
}

template <int Sign>
auto Complex(int size) {
    const auto makePlan = [size](double* in, double* out) {
        return fftw_plan_dft_1d(size, reinterpret_cast<fftw_complex*>(in),
                                reinterpret_cast<fftw_complex*>(out), Sign, FFTW_MEASURE);
    };
    return Planned<double>(2 * size, makePlan, fftw_execute, fftw_destroy_plan);
}

const std::initializer_list<int> kRealSizes = {256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
const std::initializer_list<int> kComplexSizes = {1024, 4096};

const Kernel kKernels[] = {
    {"fftw/real forward", kRealSizes, RealForward},
    {"fftw/real inverse", kRealSizes, RealInverse},
    {"fftw/complex forward", kComplexSizes, Complex<FFTW_FORWARD>},
    {"fftw/complex inverse", kComplexSizes, Complex<FFTW_BACKWARD>},
};

}  // namespace
}  // namespace dsp::bench
