// The loop shapes that the kernels share. Highway includes this once for each instruction set, hence the
// toggling guard.
#if defined(KIVACCELERATE_LOOPS_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef KIVACCELERATE_LOOPS_INL_H
#undef KIVACCELERATE_LOOPS_INL_H
#else
#define KIVACCELERATE_LOOPS_INL_H
#endif

#include <hwy/highway.h>
#include <kivaccelerate/detail/dispatch.h>

#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// An array is walked in vectors of these three widths in turn. Unlike masked stores, narrow ones are
// forwarded to the loads of the next operation, which is what keeps chains of short calls cheap.
template <typename T>
using Wide = hn::ScalableTag<T>;
template <typename T>
using Narrow = hn::CappedTag<T, 16 / sizeof(T)>;
template <typename T>
using Single = hn::CappedTag<T, 1>;

/// Calls step(d, i) for vectors d of T that start at i and together cover `count` elements exactly.
template <typename T, typename Step>
HWY_API void ForEachVector(std::size_t count, Step step) {
    std::size_t i = 0;
    for (const Wide<T> d; i + hn::Lanes(d) <= count; i += hn::Lanes(d)) step(d, i);
    for (const Narrow<T> d; i + hn::Lanes(d) <= count; i += hn::Lanes(d)) step(d, i);
    for (const Single<T> d; i < count; ++i) step(d, i);
}

/// out[i] = formula(d, inputs[i]...), a vector at a time.
template <typename T, typename Formula, typename... Inputs>
HWY_API void Map(std::size_t count, T* out, Formula formula, const Inputs*... inputs) {
    ForEachVector<T>(count, [=](auto d, std::size_t i) HWY_ATTR {
        hn::StoreU(formula(d, hn::LoadU(d, inputs + i)...), d, out + i);
    });
}

// Highway's Max and Min leave the treatment of NaN to the machine; these keep `kept` unless `other` beats it.
template <typename V>
HWY_API V Larger(V kept, V other) {
    return hn::IfThenElse(hn::Gt(other, kept), other, kept);
}
template <typename V>
HWY_API V Smaller(V kept, V other) {
    return hn::IfThenElse(hn::Lt(other, kept), other, kept);
}

}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
