// Packages: libfftw3-dev
// Libraries: fftw3f fftw3

#include <kivaccelerate/aligned_vector.h>

#include <harness/kernel.h>

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace dsp::bench {
namespace {

/// The calls that keep the wisdom of FFTW's float or of its double interface.
struct WisdomCalls {
    void (*forget)();
    char* (*save)();
    int (*load)(const char*);
};

constexpr WisdomCalls kFloatWisdom{fftwf_forget_wisdom, fftwf_export_wisdom_to_string,
                                   fftwf_import_wisdom_from_string};
constexpr WisdomCalls kDoubleWisdom{fftw_forget_wisdom, fftw_export_wisdom_to_string,
                                    fftw_import_wisdom_from_string};

constexpr int kPlanningTrials = 5;

std::string Saved(const WisdomCalls& wisdom) {
    const std::unique_ptr<char, void (*)(void*)> text(wisdom.save(), std::free);
    return text ? text.get() : "";
}

/// The shortest time of one run, over batches that grow to a millisecond.
template <class Plan>
double FastestRun(Plan* plan, void (*execute)(Plan*)) {
    using Clock = std::chrono::steady_clock;
    constexpr int kBatches = 24;
    constexpr std::chrono::milliseconds kLongEnough{1};
    double fastest = std::numeric_limits<double>::infinity();
    for (int batch = 0, runs = 1; batch < kBatches; ++batch) {
        const auto start = Clock::now();
        for (int run = 0; run < runs; ++run) execute(plan);
        const auto elapsed = Clock::now() - start;
        fastest = std::min(fastest, std::chrono::duration<double>(elapsed).count() / runs);
        if (elapsed < kLongEnough) runs *= 2;
    }
    return fastest;
}

/// Measures an out-of-place plan on two arrays of `count` values, and returns the action that runs it.
///
/// FFTW_MEASURE times each candidate once, so on a busy machine it settles on another plan from run to
/// run, often a slow one. The first time a transform is prepared, it is planned afresh a few times, and
/// the wisdom of the plan that ran fastest is kept for every later planning: FFTW at its best, steadily.
///
/// The arrays hold zeros, which take FFTW as long as any signal does. Its real inverse overwrites the
/// input, so a signal would grow without bound, and restoring it each time would count against FFTW.
template <class Value, class MakePlan, class Plan>
auto Planned(const std::string& transform, int count, MakePlan makePlan, void (*execute)(Plan*),
             void (*destroy)(Plan*), const WisdomCalls& wisdom) {
    const auto plan = [&](kivaccelerate::AlignedVector<Value>& in, kivaccelerate::AlignedVector<Value>& out) {
        std::unique_ptr<Plan, void (*)(Plan*)> made(makePlan(in.data(), out.data()), destroy);
        std::fill(in.begin(), in.end(), Value{});
        return made;
    };

    static std::set<std::string> learned;
    if (learned.insert(transform).second) {
        const std::string before = Saved(wisdom);
        std::string best = before;
        double fastest = std::numeric_limits<double>::infinity();
        for (int trial = 0; trial < kPlanningTrials; ++trial) {
            wisdom.forget();
            wisdom.load(before.c_str());
            kivaccelerate::AlignedVector<Value> in(count), out(count);
            if (const double seconds = FastestRun(plan(in, out).get(), execute); seconds < fastest) {
                fastest = seconds;
                best = Saved(wisdom);
            }
        }
        wisdom.forget();
        wisdom.load(best.c_str());
    }

    kivaccelerate::AlignedVector<Value> in(count), out(count);
    auto made = plan(in, out);
    return
        [execute, plan = std::move(made), in = std::move(in), out = std::move(out)] { execute(plan.get()); };
}

auto RealForward(int size) {
    const auto makePlan = [size](float* in, float* out) {
        return fftwf_plan_dft_r2c_1d(size, in, reinterpret_cast<fftwf_complex*>(out), FFTW_MEASURE);
    };
    return Planned<float>("real forward/" + std::to_string(size), size + 2, makePlan, fftwf_execute,
                          fftwf_destroy_plan, kFloatWisdom);
}

auto RealInverse(int size) {
    const auto makePlan = [size](float* in, float* out) {
        return fftwf_plan_dft_c2r_1d(size, reinterpret_cast<fftwf_complex*>(in), out, FFTW_MEASURE);
    };
    return Planned<float>("real inverse/" + std::to_string(size), size + 2, makePlan, fftwf_execute,
                          fftwf_destroy_plan, kFloatWisdom);
}

template <int Sign>
auto Complex(int size) {
    const auto makePlan = [size](double* in, double* out) {
        return fftw_plan_dft_1d(size, reinterpret_cast<fftw_complex*>(in),
                                reinterpret_cast<fftw_complex*>(out), Sign, FFTW_MEASURE);
    };
    return Planned<double>("complex " + std::to_string(Sign) + "/" + std::to_string(size), 2 * size, makePlan,
                           fftw_execute, fftw_destroy_plan, kDoubleWisdom);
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
