/*
 * Element-wise products and sums between float samples, double factors and interleaved complex
 * pairs. Each loop is compiled once per instruction set, and the functions under HWY_ONCE choose
 * among those builds at run time. The two functions that add into floats differ only in the term
 * they hand to AddRoundedTerms(), which does the sum and the rounding for both.
 */
#include <zerizizerid/denoise/detail/kernels/frame_arithmetic.h>

#include <cstdint>
#include <iterator>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <zerizizerid/denoise/detail/kernels/frame_arithmetic.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace dsp::denoise::detail::HWY_NAMESPACE {

using namespace kivaccelerate::utility::HWY_NAMESPACE;

namespace {

void MulWidened(std::size_t count, const float* samples, const double* factors, double* out) {
    ForEachVector<double>(count, [=](auto d, std::size_t i) HWY_ATTR {
        // A float tag with as many lanes as d, so the load reads just the samples that pair with
        // this vector of factors.
        const hn::Rebind<float, decltype(d)> floats;
        // Widening a float to double is exact, so only the product rounds.
        const auto widened = hn::PromoteTo(d, hn::LoadU(floats, samples + i));
        hn::StoreU(widened * hn::LoadU(d, factors + i), d, out + i);
    });
}

void MulPairs(std::size_t count, const double* factors, double* pairs) {
    // Entry j is j / 2: a vector of factors, each repeated for the two halves of its pair.
    static constexpr std::int64_t kRepeated[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
    // Both index loads below together read two vectors' worth of entries, so the table must cover
    // twice the widest lane count; its 16 entries serve up to 8 lanes.
    static_assert(std::size(kRepeated) >= 2 * hn::MaxLanes(Wide<double>()));
    ForEachVector<double>(count, [=](auto d, std::size_t i) HWY_ATTR {
        const std::size_t lanes = hn::Lanes(d);
        const auto factor = hn::LoadU(d, factors + i);
        double* pair = pairs + 2 * i;
        // One vector of factors covers two vectors of pairs. With 4 lanes, `first` holds factors
        // 0, 0, 1, 1 and `second` holds 2, 2, 3, 3; with a single lane, both hold factor 0, for
        // the real and then the imaginary half.
        const auto first = hn::TableLookupLanes(factor, hn::SetTableIndices(d, kRepeated));
        const auto second = hn::TableLookupLanes(factor, hn::SetTableIndices(d, kRepeated + lanes));
        hn::StoreU(hn::LoadU(d, pair) * first, d, pair);
        hn::StoreU(hn::LoadU(d, pair + lanes) * second, d, pair + lanes);
    });
}

void MulComplexPairs(std::size_t count, const double* factors, double* pairs) {
    ForEachVector<double>(count, [=](auto d, std::size_t i) HWY_ATTR {
        hn::Vec<decltype(d)> re, im, factorRe, factorIm;
        hn::LoadInterleaved2(d, pairs + 2 * i, re, im);
        hn::LoadInterleaved2(d, factors + 2 * i, factorRe, factorIm);
        // Both parts were loaded before this store, so the new real part can't leak into the
        // imaginary one. For example, (1, 2) times (3, 4) gives (3 - 8, 4 + 6) = (-5, 10).
        hn::StoreInterleaved2(re * factorRe - im * factorIm, re * factorIm + im * factorRe, d, pairs + 2 * i);
    });
}

/// io[i] = (float)(io[i] + term(d, i)), where term gives the doubles to add at i.
template <typename Term>
HWY_INLINE void AddRoundedTerms(std::size_t count, float* io, Term term) {
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    // Highway's portable DemoteTo saturates where the hardware overflows to infinity.
    for (std::size_t i = 0; i < count; ++i)
        io[i] = static_cast<float>(io[i] + hn::GetLane(term(hn::CappedTag<double, 1>(), i)));
#else
    ForEachVector<double>(count, [=](auto d, std::size_t i) HWY_ATTR {
        const hn::Rebind<float, decltype(d)> floats;
        // The sum stays in double and is rounded to float once, at the store. For io = 100000000
        // and a term of 4.0000001, that gives 100000008, the next float up; a term first rounded
        // to float would be 4, a tie that falls back to 100000000.
        const auto sum = hn::PromoteTo(d, hn::LoadU(floats, io + i)) + term(d, i);
        hn::StoreU(hn::DemoteTo(floats, sum), floats, io + i);
    });
#endif
}

void AddProductRounded(std::size_t count, const double* a, const double* b, float* io) {
    // The term takes its tag as a parameter, since AddRoundedTerms() calls it with a one-lane tag
    // in its portable loop and with the loop's own vectors elsewhere.
    AddRoundedTerms(
        count, io, [=](auto d, std::size_t i) HWY_ATTR { return hn::LoadU(d, a + i) * hn::LoadU(d, b + i); });
}

void AddRounded(std::size_t count, const double* a, float* io) {
    AddRoundedTerms(count, io, [=](auto d, std::size_t i) HWY_ATTR { return hn::LoadU(d, a + i); });
}

}  // namespace
}  // namespace dsp::denoise::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dsp::denoise::detail {

void MulWidened(std::size_t count, const float* samples, const double* factors, double* out) {
    KIVACCELERATE_DISPATCH(MulWidened)(count, samples, factors, out);
}

void MulPairs(std::size_t count, const double* factors, double* pairs) {
    KIVACCELERATE_DISPATCH(MulPairs)(count, factors, pairs);
}

void MulComplexPairs(std::size_t count, const double* factors, double* pairs) {
    KIVACCELERATE_DISPATCH(MulComplexPairs)(count, factors, pairs);
}

void AddProductRounded(std::size_t count, const double* a, const double* b, float* io) {
    KIVACCELERATE_DISPATCH(AddProductRounded)(count, a, b, io);
}

void AddRounded(std::size_t count, const double* a, float* io) {
    KIVACCELERATE_DISPATCH(AddRounded)(count, a, io);
}

}  // namespace dsp::denoise::detail
#endif
