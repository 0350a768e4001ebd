#include <kivaccelerate/selection.h>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <kivaccelerate/selection.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
#include <kivaccelerate/detail/pack_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

std::size_t ListAboveOffset(std::size_t count, const double* values, const double* bounds, double offset,
                            std::size_t* indices, double* limits) {
    std::size_t listed = 0;
    ForEachVector<double>(count,
                          [&listed, values, bounds, offset, indices, limits](auto d, std::size_t i) HWY_ATTR {
                              const auto limit = hn::LoadU(d, bounds + i) + hn::Set(d, offset);
                              const auto above = hn::Gt(hn::LoadU(d, values + i), limit);
                              const unsigned bits = LaneBits(d, above);
                              // A whole vector goes to the next places, those that pass first. No more than
                              // `i` are listed before it, so it ends within the first `count` elements; the
                              // next vector writes over what is past them.
                              hn::StoreU(Pack(d, limit, above, bits), d, limits + listed);
                              StoreIndices(d, i, above, bits, indices + listed);
                              listed += hn::CountTrue(d, above);
                          });
    return listed;
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

std::size_t ListAboveOffset(std::size_t count, const double* values, const double* bounds, double offset,
                            std::size_t* indices, double* limits) {
    return KIVACCELERATE_DISPATCH(ListAboveOffset)(count, values, bounds, offset, indices, limits);
}

}  // namespace kivaccelerate::utility
#endif
