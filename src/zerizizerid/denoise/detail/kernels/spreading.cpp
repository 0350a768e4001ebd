#include <zerizizerid/denoise/detail/kernels/spreading.h>

#include <algorithm>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <zerizizerid/denoise/detail/kernels/spreading.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace dsp::denoise::detail::HWY_NAMESPACE {

using namespace kivaccelerate::utility::HWY_NAMESPACE;

namespace {

// One chain of dependent steps would leave the processor waiting, so eight stretches run side by side,
// each as if the value before it were 0. For a factor above 0, every value a stretch gives is +0 or more and
// not a NaN, and a step never lowers a value for a larger one before it, so the true value before a stretch
// is at least as large as the one it assumed, and raising a finished value again by it gives what the chain
// would have: max(a, max(b, v)) = max(a, v) for a >= b. Running on until a value comes out unchanged repairs
// a stretch; where a skirt meets larger values, that is within a few steps. With a factor of 0, an infinity
// makes a NaN of every value after it; a NaN never compares equal, so the repair carries it on to the end as
// the chain does. Element k is first[k * step].
constexpr std::ptrdiff_t kStretches = 8;

HWY_INLINE double Raised(double before, double value, double factor) {
    return std::max(before * factor, value);
}

/// Repairs the stretches that begin at `length`, 2 `length`, ... up to `lastStart`, in order. The last runs
/// on to `count`.
HWY_INLINE void Repair(double* first, std::ptrdiff_t step, std::ptrdiff_t length, std::ptrdiff_t lastStart,
                       std::ptrdiff_t count, double factor) {
    const auto at = [first, step](std::ptrdiff_t k) -> double& { return first[k * step]; };
    for (std::ptrdiff_t start = length; start <= lastStart; start += length) {
        const std::ptrdiff_t end = start < lastStart ? start + length : count;
        double before = at(start - 1);
        for (std::ptrdiff_t k = start; k < end; ++k) {
            const double raised = Raised(before, at(k), factor);
            if (raised == at(k)) break;
            at(k) = before = raised;
        }
    }
}

#if HWY_TARGET <= HWY_AVX2
using D4 = hn::FixedTag<double, 4>;
using V4 = hn::Vec<D4>;

/// Rows become columns.
HWY_INLINE void Transpose(V4& r0, V4& r1, V4& r2, V4& r3) {
    const D4 d;
    const V4 t0 = hn::InterleaveLower(d, r0, r1);
    const V4 t1 = hn::InterleaveUpper(d, r0, r1);
    const V4 t2 = hn::InterleaveLower(d, r2, r3);
    const V4 t3 = hn::InterleaveUpper(d, r2, r3);
    r0 = hn::ConcatLowerLower(d, t2, t0);
    r1 = hn::ConcatLowerLower(d, t3, t1);
    r2 = hn::ConcatUpperUpper(d, t2, t0);
    r3 = hn::ConcatUpperUpper(d, t3, t1);
}

// maxpd(a, b) is a > b ? a : b, NaN and zeros included, so with the value first it is std::max(scaled, value)
// to the bit, in one instruction on the chain rather than a comparison and a blend. Highway leaves the
// treatment of NaN by its Max to the machine, so the instruction is named here.
HWY_INLINE V4 Step(V4& carry, V4 value, V4 factor) {
    const V4 scaled = carry * factor;
    return carry = V4{_mm256_max_pd(value.raw, scaled.raw)};
}

/// Four steps of the four stretches that start at `stretch`, one a lane, from their element k.
template <bool kForward>
HWY_INLINE void FourSteps(double* first, std::ptrdiff_t length, std::ptrdiff_t stretch, std::ptrdiff_t k,
                          V4& carry, V4 factor) {
    const D4 d;
    // Where the four elements lie, lowest address first; read backwards, from the last to the first.
    double* const at0 = kForward ? first + stretch * length + k : first - (stretch * length + k + 3);
    double* const at1 = kForward ? at0 + length : at0 - length;
    double* const at2 = kForward ? at1 + length : at1 - length;
    double* const at3 = kForward ? at2 + length : at2 - length;
    V4 r0 = hn::LoadU(d, at0);
    V4 r1 = hn::LoadU(d, at1);
    V4 r2 = hn::LoadU(d, at2);
    V4 r3 = hn::LoadU(d, at3);
    Transpose(r0, r1, r2, r3);
    if constexpr (kForward) {
        r0 = Step(carry, r0, factor);
        r1 = Step(carry, r1, factor);
        r2 = Step(carry, r2, factor);
        r3 = Step(carry, r3, factor);
    } else {
        r3 = Step(carry, r3, factor);
        r2 = Step(carry, r2, factor);
        r1 = Step(carry, r1, factor);
        r0 = Step(carry, r0, factor);
    }
    Transpose(r0, r1, r2, r3);
    hn::StoreU(r0, d, at0);
    hn::StoreU(r1, d, at1);
    hn::StoreU(r2, d, at2);
    hn::StoreU(r3, d, at3);
}

/// Stretches of whole vectors in the lanes of two vectors, and the rest as a ninth stretch, one by one.
template <bool kForward>
void Sweep(double* first, std::ptrdiff_t count, double factor) {
    const D4 d;
    const std::ptrdiff_t step = kForward ? 1 : -1;
    const std::ptrdiff_t length = count / kStretches / 4 * 4;
    // The ninth stretch's chain runs a few steps at a time between the vectors', so that the two overlap.
    const std::ptrdiff_t blocks = length / 4;
    const std::ptrdiff_t perBlock = blocks > 0 ? (count - kStretches * length + blocks - 1) / blocks : 0;
    std::ptrdiff_t next = kStretches * length;
    double carry = 0;
    const auto ninth = [&](std::ptrdiff_t end) {
        for (; next < end; ++next) first[next * step] = carry = Raised(carry, first[next * step], factor);
    };
    const V4 factors = hn::Set(d, factor);
    V4 low = hn::Zero(d);
    V4 high = hn::Zero(d);
    for (std::ptrdiff_t k = 0; k < length; k += 4) {
        FourSteps<kForward>(first, length, 0, k, low, factors);
        FourSteps<kForward>(first, length, 4, k, high, factors);
        ninth(std::min(next + perBlock, count));
    }
    ninth(count);
    if (length > 0)
        Repair(first, step, length,
               kStretches * length < count ? kStretches * length : (kStretches - 1) * length, count, factor);
}
#else
/// Eight stretches side by side in scalar registers; the last takes what is left over.
template <bool kForward>
void Sweep(double* first, std::ptrdiff_t count, double factor) {
    constexpr std::ptrdiff_t kStep = kForward ? 1 : -1;
    const auto at = [first](std::ptrdiff_t k) -> double& { return first[k * kStep]; };
    const std::ptrdiff_t length = count / kStretches;
    double carry[kStretches] = {};
    for (std::ptrdiff_t k = 0; k < length; ++k) {
        // Unrolled whole, the carries stay in registers rather than pass through memory.
#pragma GCC unroll 8
        for (std::ptrdiff_t s = 0; s < kStretches; ++s) {
            double& value = at(s * length + k);
            value = carry[s] = Raised(carry[s], value, factor);
        }
    }
    for (std::ptrdiff_t k = kStretches * length; k < count; ++k)
        at(k) = carry[kStretches - 1] = Raised(carry[kStretches - 1], at(k), factor);
    if (length > 0) Repair(first, kStep, length, (kStretches - 1) * length, count, factor);
}
#endif

void RaiseToDecayedPrevious(std::size_t count, double* values, double factor) {
    Sweep<true>(values, static_cast<std::ptrdiff_t>(count), factor);
}

void RaiseToDecayedNext(std::size_t count, double* values, double factor) {
    if (count > 0) Sweep<false>(values + count - 1, static_cast<std::ptrdiff_t>(count), factor);
}

}  // namespace
}  // namespace dsp::denoise::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dsp::denoise::detail {

void RaiseToDecayedPrevious(std::size_t count, double* values, double factor) {
    KIVACCELERATE_DISPATCH(RaiseToDecayedPrevious)(count, values, factor);
}

void RaiseToDecayedNext(std::size_t count, double* values, double factor) {
    KIVACCELERATE_DISPATCH(RaiseToDecayedNext)(count, values, factor);
}

}  // namespace dsp::denoise::detail
#endif
