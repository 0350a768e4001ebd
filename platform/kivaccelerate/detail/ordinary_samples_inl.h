// The test for bad samples a whole vector at a time, for every kernel that takes samples in, here or in a
// family's own kernels: kivaccelerate::utility::IsOrdinary() lane by lane. Highway includes this once for
// each instruction set, hence the toggling guard.
#if defined(KIVACCELERATE_ORDINARY_SAMPLES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef KIVACCELERATE_ORDINARY_SAMPLES_INL_H
#undef KIVACCELERATE_ORDINARY_SAMPLES_INL_H
#else
#define KIVACCELERATE_ORDINARY_SAMPLES_INL_H
#endif

#include <kivaccelerate/detail/loops_inl.h>
#include <kivaccelerate/ordinary_samples.h>

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {

/// The lanes of `x` that are ordinary. A comparison with NaN is false, so NaN fails this test together with
/// the infinities and the huge.
template <typename D, typename V>
HWY_API hn::Mask<D> IsOrdinary(D d, V x) {
    return hn::Le(hn::Abs(x), hn::Set(d, kOrdinaryLimit));
}

}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
