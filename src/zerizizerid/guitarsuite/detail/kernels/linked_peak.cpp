/*
 * Raises a row of running peaks to the scaled magnitudes of one channel's samples and tests those
 * samples in the same pass. The vector function is compiled once per Highway target, and the plain
 * function under HWY_ONCE hands its arguments to the build that dispatch picks.
 */
#include <zerizizerid/guitarsuite/detail/kernels/linked_peak.h>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <zerizizerid/guitarsuite/detail/kernels/linked_peak.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
#include <kivaccelerate/detail/ordinary_samples_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace dsp::guitarsuite::detail::HWY_NAMESPACE {

using namespace kivaccelerate::utility::HWY_NAMESPACE;

namespace {

bool RaisePeaks(std::size_t count, const float* samples, float gain, float* peaks) {
    bool ordinary = true;
    ForEachVector<float>(count, [&](auto d, std::size_t i) HWY_ATTR {
        const auto x = hn::LoadU(d, samples + i);
        hn::StoreU(Larger(hn::LoadU(d, peaks + i), hn::Set(d, gain) * hn::Abs(x)), d, peaks + i);
        // A bad sample does not end the loop: the verdict is gathered over the whole block.
        ordinary &= hn::AllTrue(d, IsOrdinary(d, x));
    });
    return ordinary;
}

}  // namespace
}  // namespace dsp::guitarsuite::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dsp::guitarsuite::detail {

bool RaisePeaks(std::size_t count, const float* samples, float gain, float* peaks) {
    return KIVACCELERATE_DISPATCH(RaisePeaks)(count, samples, gain, peaks);
}

}  // namespace dsp::guitarsuite::detail
#endif
