#include <zerizizerid/denoise/detail/kernels/evidence.h>

#include <cstdint>
#include <utility>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <zerizizerid/denoise/detail/kernels/evidence.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
#include <zerizizerid/denoise/detail/kernels/pack_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace dsp::denoise::detail::HWY_NAMESPACE {

using namespace kivaccelerate::utility::HWY_NAMESPACE;

namespace {

struct Row {
    const double* rates;
    EvidenceRule rule;
    bool restart;
    double time;
    double* evidence;
    double* contrary;
    double* settleTimes;
    std::size_t* due;
};

// Elements `at` onwards, which take from the band below them, their own band and the band above, as far
// as those exist. A band's work on its own element is that of one arm or the other, chosen lane by lane.
// Returns `dueCount` with the due bands among them added. The row comes as a copy that no store can alias,
// so that its fields stay in registers.
template <bool kBelow, bool kOwn, bool kAbove, class D>
HWY_INLINE std::size_t ShareAt(D d, std::size_t at, const Row row, std::size_t dueCount) {
    using V = hn::Vec<D>;
    const EvidenceRule& rule = row.rule;
    const V zero = hn::Zero(d);
    V evidence = hn::LoadU(d, row.evidence + at);
    V contrary = hn::LoadU(d, row.contrary + at);

    // The band below (at - 2) adds to this element as the one above it.
    if constexpr (kBelow) {
        const V rate = hn::LoadU(d, row.rates + at - 2);
        const auto positive = hn::Gt(rate, zero);
        evidence = hn::IfThenElse(positive, evidence + rate * hn::Set(d, rule.neighbourShare), evidence);
        contrary = hn::IfThenElse(positive, contrary, contrary + hn::Set(d, rule.neighbourCount));
    }

    if constexpr (kOwn) {
        const std::size_t band = at - 1;
        const V rate = hn::LoadU(d, row.rates + band);
        const auto positive = hn::Gt(rate, zero);
        if (row.restart) evidence = contrary = zero;

        const V raised = evidence + hn::Set(d, rule.ownShare) * rate;
        const auto over = hn::Gt(raised, hn::Set(d, rule.due));
        const V keptEvidence = hn::IfThenElse(over, hn::Set(d, rule.afterDue), raised);
        const V decay =
            hn::IfThenElse(hn::Gt(contrary, hn::Set(d, 1.0)), hn::Set(d, rule.contraryDecay), zero);
        const V left = hn::IfThenElse(over, hn::Set(d, rule.contraryAfterDue), hn::Set(d, 1.0));
        const V keptContrary = (contrary - decay) * left;

        const V counted = contrary + hn::Set(d, rule.ownCount);
        const auto settled = hn::AndNot(positive, hn::Not(hn::Lt(counted, hn::Set(d, rule.contraryLimit))));
        // Halving by a product with 0.5 rounds the very same value as a division by 2 does.
        const V half = hn::Set(d, 0.5);
        const V quietEvidence = hn::IfThenElse(settled, evidence * half, evidence);
        const V quietContrary = hn::IfThenElse(settled, counted * half, counted);

        evidence = hn::IfThenElse(positive, keptEvidence, quietEvidence);
        contrary = hn::IfThenElse(positive, keptContrary, quietContrary);
        // Where no band settles, its old time goes back as it was.
        double* settleTimes = row.settleTimes + band;
        hn::StoreU(hn::IfThenElse(settled, hn::Set(d, row.time), hn::LoadU(d, settleTimes)), d, settleTimes);

        // Bands come due at most once, so no more than `band` are listed before this vector, which ends
        // before the last band; the next vector writes over what is past those that are due.
        const auto due = hn::And(positive, over);
        StoreIndices(d, band, due, LaneBits(d, due), row.due + dueCount);
        dueCount += hn::CountTrue(d, due);
    }

    // The band above (at) adds to this element as the one below it.
    if constexpr (kAbove) {
        const V rate = hn::LoadU(d, row.rates + at);
        const auto positive = hn::Gt(rate, zero);
        evidence = hn::IfThenElse(positive, evidence + rate * hn::Set(d, rule.neighbourShare), evidence);
        contrary = hn::IfThenElse(positive, contrary, contrary + hn::Set(d, rule.neighbourCount));
    }

    hn::StoreU(evidence, d, row.evidence + at);
    hn::StoreU(contrary, d, row.contrary + at);
    return dueCount;
}

void RatesBelowLimit(std::size_t count, const float* values, double limit, double steepness, double base,
                     double* rates) {
    ForEachVector<double>(count, [=](auto d, std::size_t i) HWY_ATTR {
        const auto value = hn::PromoteTo(d, hn::LoadU(hn::Rebind<float, decltype(d)>(), values + i));
        const auto bound = hn::Set(d, limit);
        const auto ratio = value / bound;
        const auto rate = bound / (hn::Set(d, steepness) * ratio * hn::Sqrt(ratio) + hn::Set(d, base));
        hn::StoreU(hn::IfThenElseZero(hn::Gt(bound, value), rate), d, rates + i);
    });
}

std::size_t ShareEvidence(std::size_t count, const double* rates, const EvidenceRule& rule, bool restart,
                          double time, double* evidence, double* contrary, double* settleTimes,
                          std::size_t* due) {
    if (count == 0) return 0;
    const Row row{rates, rule, restart, time, evidence, contrary, settleTimes, due};
    const Single<double> one;
    // The two spare elements and the bands at either end, which lack a neighbour, go singly; the
    // elements of bands 1 to count - 2 have both.
    std::size_t dueCount = ShareAt<false, false, true>(one, 0, row, 0);
    if (count == 1) {
        dueCount = ShareAt<false, true, false>(one, 1, row, dueCount);
    } else {
        dueCount = ShareAt<false, true, true>(one, 1, row, dueCount);
        if (count > 2) {
            ForEachVector<double>(count - 2, [row, &dueCount](auto d, std::size_t i) HWY_ATTR {
                dueCount = ShareAt<true, true, true>(d, i + 2, row, dueCount);
            });
        }
        dueCount = ShareAt<true, true, false>(one, count, row, dueCount);
    }
    return ShareAt<true, false, false>(one, count + 1, row, dueCount);
}

}  // namespace
}  // namespace dsp::denoise::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dsp::denoise::detail {

void RatesBelowLimit(std::size_t count, const float* values, double limit, double steepness, double base,
                     double* rates) {
    KIVACCELERATE_DISPATCH(RatesBelowLimit)(count, values, limit, steepness, base, rates);
}

std::size_t ShareEvidence(std::size_t count, const double* rates, const EvidenceRule& rule, bool restart,
                          double time, double* evidence, double* contrary, double* settleTimes,
                          std::size_t* due) {
    return KIVACCELERATE_DISPATCH(ShareEvidence)(count, rates, rule, restart, time, evidence, contrary,
                                                 settleTimes, due);
}

}  // namespace dsp::denoise::detail
#endif
