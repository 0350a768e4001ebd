/*
 * Runs complex FFTs from working data whose real type is found at run time. The factories choose a
 * power-of-two plan, and the routines look it up by precision and return quietly if there is none.
 * The paired real transform feeds its two signals in as the real and imaginary parts of one
 * complex signal, and keeps the joint spectrum in arrays inside the plan, so even calls with
 * separate signals can't share working data at once.
 */
#include <zerizizerid/fft/lfft.h>

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/fft.h>

#include <algorithm>
#include <cstddef>

struct IppsFFTSpec_32f {
    explicit IppsFFTSpec_32f(unsigned order) : fft(order), jointRe(fft.Size()), jointIm(fft.Size()) {}

    // Must stay declared ahead of the joint arrays, whose sizes are read from it during
    // construction.
    kivaccelerate::transform::ComplexFFT<float> fft;

    /// The joint spectrum of LFFT2CF()'s two signals.
    kivaccelerate::AlignedVector<float> jointRe, jointIm;
};

struct IppsFFTSpec_64f {
    explicit IppsFFTSpec_64f(unsigned order) : fft(order) {}

    kivaccelerate::transform::ComplexFFT<double> fft;
};

namespace {

constexpr std::int32_t kInverse = -1;

template <class WorkingData, class Plan>
FFTWORKINGDATA* Create(int n) {
    auto data = std::make_unique<WorkingData>();
    // Raising `n` to 2 also keeps a negative value from turning into a huge unsigned one.
    const unsigned order = kivaccelerate::FFTOrderFor(static_cast<std::size_t>(std::max(n, 2)));
    // A length that is too large still yields an object, only with an empty plan, so a non-null
    // result does not prove that transforms will run.
    if (order <= kivaccelerate::kMaxFFTOrder) data->plan = std::make_unique<Plan>(order);
    return data.release();
}

template <class WorkingData>
auto* PlanOf(FFTWORKINGDATA& wd) {
    // The cast gives null for working data of the other precision, which callers then treat like a
    // missing plan.
    auto* data = dynamic_cast<WorkingData*>(&wd);
    return data ? data->plan.get() : nullptr;
}

template <class Plan, class T>
void Transform(Plan* plan, std::int32_t dir, const T* srcRe, const T* srcIm, T* dstRe, T* dstIm) {
    if (!plan) return;
    if (dir == kInverse)
        plan->fft.InverseUnscaled(srcRe, srcIm, dstRe, dstIm);
    else
        plan->fft.Forward(srcRe, srcIm, dstRe, dstIm);
}

struct RealSignal {
    float* samples;
    float* re;
    float* im;
};

void ForwardPair(IppsFFTSpec_32f& plan, RealSignal first, RealSignal second) {
    float* re = plan.jointRe.data();
    float* im = plan.jointIm.data();
    plan.fft.Forward(first.samples, second.samples, re, im);

    // Bin 0 is its own mirror and stays out of the loop, where its partner would be one past the
    // end.
    first.re[0] = re[0];
    first.im[0] = 0;
    second.re[0] = im[0];
    second.im[0] = 0;
    // The two indices add up to the size: for 8 points, 1 pairs with 7, 4 with itself and 7 with
    // 1. Each pass writes one bin, so the loop runs over the upper half as well to fill the full
    // spectra.
    for (std::size_t bin = 1, mirror = plan.fft.Size() - 1; mirror > 0; ++bin, --mirror) {
        first.re[bin] = (re[bin] + re[mirror]) * 0.5f;
        first.im[bin] = (im[bin] - im[mirror]) * 0.5f;
        second.re[bin] = (im[bin] + im[mirror]) * 0.5f;
        second.im[bin] = (re[mirror] - re[bin]) * 0.5f;
    }
}

void InversePair(IppsFFTSpec_32f& plan, RealSignal first, RealSignal second) {
    float* re = plan.jointRe.data();
    float* im = plan.jointIm.data();
    const std::size_t size = plan.fft.Size();
    for (std::size_t bin = 0; bin < size; ++bin) {
        // This is first + j * second. The inverse returns the signals apart in the real and
        // imaginary parts only if both spectra are conjugate-symmetric, and it reads all bins of
        // both.
        re[bin] = first.re[bin] - second.im[bin];
        im[bin] = first.im[bin] + second.re[bin];
    }

    // Not straight into the signals: a mono caller may pass one array for both.
    plan.fft.InverseUnscaled(re, im, re, im);
    std::copy_n(re, size, first.samples);
    std::copy_n(im, size, second.samples);
}

}  // namespace

// These are defined here, where the plan structs are complete, because unique_ptr needs the full
// type to delete a plan.
FFTWORKINGDATA::~FFTWORKINGDATA() = default;
FFTWORKINGDATA_F::FFTWORKINGDATA_F() = default;
FFTWORKINGDATA_F::~FFTWORKINGDATA_F() = default;
FFTWORKINGDATA_D::FFTWORKINGDATA_D() = default;
FFTWORKINGDATA_D::~FFTWORKINGDATA_D() = default;

FFTWORKINGDATA* CreateFFTWorkingData_F(int n) {
    return Create<FFTWORKINGDATA_F, IppsFFTSpec_32f>(n);
}

FFTWORKINGDATA* CreateFFTWorkingData_D(int n) {
    return Create<FFTWORKINGDATA_D, IppsFFTSpec_64f>(n);
}

void LFFTF(float* re, float* im, std::int32_t /*n*/, std::int32_t dir, FFTWORKINGDATA& wd) {
    Transform(PlanOf<FFTWORKINGDATA_F>(wd), dir, re, im, re, im);
}

void LFFTD(double* re, double* im, std::int32_t n, std::int32_t dir, FFTWORKINGDATA& wd) {
    LFFTSD(re, im, re, im, n, dir, wd);
}

void LFFTSD(double* srcRe, double* srcIm, double* dstRe, double* dstIm, std::int32_t /*n*/, std::int32_t dir,
            FFTWORKINGDATA& wd) {
    Transform(PlanOf<FFTWORKINGDATA_D>(wd), dir, srcRe, srcIm, dstRe, dstIm);
}

void LFFT2CF(float* x0, float* x1, float* re0, float* im0, float* re1, float* im1, std::int32_t n,
             std::int32_t dir, FFTWORKINGDATA& wd) {
    IppsFFTSpec_32f* plan = PlanOf<FFTWORKINGDATA_F>(wd);
    // The length must match exactly: a plan made for 1000 has 1024 points, so `n` has to be 1024.
    if (!plan || static_cast<std::size_t>(n) != plan->fft.Size()) return;

    // A `dir` of 0 means the inverse here, but forward in LFFTF() and LFFTD().
    if (dir > 0)
        ForwardPair(*plan, {x0, re0, im0}, {x1, re1, im1});
    else
        InversePair(*plan, {x0, re0, im0}, {x1, re1, im1});
}
