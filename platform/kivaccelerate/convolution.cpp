#include <kivaccelerate/convolution.h>
#include <kivaccelerate/copy.h>

#include <algorithm>
#include <numeric>
#include <utility>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <kivaccelerate/convolution.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

// A long kernel is summed in strands, strand s taking every kStrands-th product from the s-th on, and the
// strands are then added in order. That order can be followed with outputs in the lanes, which is fastest
// for blocks, or with strands in the lanes, which is fastest for a lone output; both give the same bits.
constexpr std::size_t kStrands = 16;
constexpr std::size_t kLongKernel = 64;

/// Computes one vector of outputs for each of kVector. They share the load of each kernel value.
template <typename D, typename T, std::size_t... kVector>
HWY_API void OutputVectors(D d, const T* x, std::size_t length, const T* kernel, T* out,
                           std::index_sequence<kVector...>) {
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t strands = length < kLongKernel ? 1 : kStrands;
    for (std::size_t strand = 0; strand < strands; ++strand) {
        hn::Vec<D> sums[] = {(static_cast<void>(kVector), hn::Zero(d))...};
        for (std::size_t k = strand; k < length; k += strands) {
            const auto weight = hn::Set(d, kernel[k]);
            ((sums[kVector] = hn::MulAdd(weight, hn::LoadU(d, x + k + kVector * lanes), sums[kVector])), ...);
        }
        if (strand > 0) ((sums[kVector] = hn::LoadU(d, out + kVector * lanes) + sums[kVector]), ...);
        (hn::StoreU(sums[kVector], d, out + kVector * lanes), ...);
    }
}

/// Computes outputs from `next` on in groups of kVectors vectors, and returns the first one left over.
template <std::size_t kVectors, typename D, typename T>
HWY_API std::size_t OutputGroups(D d, std::size_t next, std::size_t count, const T* x, std::size_t length,
                                 const T* kernel, T* out) {
    for (const std::size_t group = kVectors * hn::Lanes(d); next + group <= count; next += group)
        OutputVectors(d, x + next, length, kernel, out + next, std::make_index_sequence<kVectors>());
    return next;
}

template <typename T>
HWY_API T LoneOutputOfLongKernel(const T* x, std::size_t length, const T* kernel) {
    const hn::CappedTag<T, kStrands> d;
    const std::size_t wholeRounds = length - length % kStrands;
    T sums[kStrands];
    for (std::size_t strand = 0; strand < kStrands; strand += hn::Lanes(d)) {
        auto sum = hn::Zero(d);
        for (std::size_t k = strand; k < wholeRounds; k += kStrands)
            sum = hn::MulAdd(hn::LoadU(d, kernel + k), hn::LoadU(d, x + k), sum);
        hn::StoreU(sum, d, sums + strand);
    }
    const Single<T> one;
    for (std::size_t k = wholeRounds; k < length; ++k) {
        T& sum = sums[k - wholeRounds];
        sum = hn::GetLane(hn::MulAdd(hn::Set(one, kernel[k]), hn::Set(one, x[k]), hn::Set(one, sum)));
    }
    return std::accumulate(sums + 1, sums + kStrands, sums[0]);
}

template <typename T>
void SlidingDotProduct(std::size_t count, const T* x, std::size_t length, const T* kernel, T* out) {
    // Eight independent sums keep two fused multiply-add units busy.
    std::size_t next = OutputGroups<8>(Wide<T>(), 0, count, x, length, kernel, out);
    next = OutputGroups<4>(Wide<T>(), next, count, x, length, kernel, out);
    next = OutputGroups<2>(Wide<T>(), next, count, x, length, kernel, out);
    next = OutputGroups<1>(Wide<T>(), next, count, x, length, kernel, out);
    if (length < kLongKernel) {
        next = OutputGroups<1>(Narrow<T>(), next, count, x, length, kernel, out);
        OutputGroups<1>(Single<T>(), next, count, x, length, kernel, out);
    } else {
        for (; next < count; ++next) out[next] = LoneOutputOfLongKernel(x + next, length, kernel);
    }
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

void SlidingDotProduct(std::size_t count, const float* x, std::size_t kernelLength, const float* kernel,
                       float* out) {
    KIVACCELERATE_DISPATCH(SlidingDotProduct<float>)(count, x, kernelLength, kernel, out);
}
void SlidingDotProduct(std::size_t count, const double* x, std::size_t kernelLength, const double* kernel,
                       double* out) {
    KIVACCELERATE_DISPATCH(SlidingDotProduct<double>)(count, x, kernelLength, kernel, out);
}

std::size_t ConvolutionWorkBufferSize(std::size_t lengthA, std::size_t lengthB) {
    return std::max(lengthA, lengthB) + 3 * std::min(lengthA, lengthB);
}

void Convolve(std::size_t lengthA, const double* a, std::size_t lengthB, const double* b, double* out,
              double* work) {
    // With the shorter array as the kernel, at most half of the products fall on the padding.
    if (lengthA < lengthB) {
        std::swap(lengthA, lengthB);
        std::swap(a, b);
    }
    if (lengthB == 0) return;
    const std::size_t padding = lengthB - 1;
    double* padded = std::reverse_copy(b, b + lengthB, work);
    Zero(padding, padded);
    Copy(lengthA, a, padded + padding);
    Zero(padding, padded + padding + lengthA);
    SlidingDotProduct(lengthA + padding, padded, lengthB, work, out);
}

}  // namespace kivaccelerate::utility
#endif
