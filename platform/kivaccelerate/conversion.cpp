/*
 * Converts sample arrays between float, double and 16-bit integers, and merges or splits pairs of
 * channels. The public overloads pick a kernel by their pointer types, and those for integers turn
 * the exponent into a power-of-two factor first. In kernels with two element sizes the loop
 * follows the larger type, and hn::Rebind gives the smaller one a vector with the same number of
 * lanes, so that one index serves both arrays.
 */
#include <kivaccelerate/conversion.h>

#include <cmath>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <kivaccelerate/conversion.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

// Exact, because each float value is also a double.
void Widen(std::size_t count, const float* in, double* out) {
    ForEachVector<double>(count, [=](auto d, std::size_t i) HWY_ATTR {
        const hn::Rebind<float, decltype(d)> floats;
        hn::StoreU(hn::PromoteTo(d, hn::LoadU(floats, in + i)), d, out + i);
    });
}

// Loses what a float cannot hold: 16777217.0 becomes 16777216, and 1e39 becomes infinity in both
// branches.
void RoundToFloat(std::size_t count, const double* in, float* out) {
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    // Highway's portable DemoteTo saturates where the hardware overflows to infinity.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]);
#else
    ForEachVector<double>(count, [=](auto d, std::size_t i) HWY_ATTR {
        const hn::Rebind<float, decltype(d)> floats;
        hn::StoreU(hn::DemoteTo(floats, hn::LoadU(d, in + i)), floats, out + i);
    });
#endif
}

void FromInt16(std::size_t count, const std::int16_t* in, float* out, float scale) {
    ForEachVector<float>(count, [=](auto d, std::size_t i) HWY_ATTR {
        const hn::Rebind<std::int16_t, decltype(d)> shorts;
        const hn::Rebind<std::int32_t, decltype(d)> ints;
        // Highway widens to 32 bits before converting to float. No precision is lost, as a float
        // holds integers up to 2^24 exactly.
        const auto whole = hn::ConvertTo(d, hn::PromoteTo(ints, hn::LoadU(shorts, in + i)));
        hn::StoreU(whole * hn::Set(d, scale), d, out + i);
    });
}

void ToInt16(std::size_t count, const float* in, std::int16_t* out, float scale) {
    ForEachVector<float>(count, [=](auto d, std::size_t i) HWY_ATTR {
        const hn::Rebind<std::int16_t, decltype(d)> shorts;
        const hn::Rebind<std::int32_t, decltype(d)> ints;
        const auto scaled = hn::LoadU(d, in + i) * hn::Set(d, scale);
        // NaN becomes 0 here, before the clamp, whose result for NaN could depend on the target.
        const auto number = hn::IfThenZeroElse(hn::IsNaN(scaled), scaled);
        // Clamping comes before the conversion so that huge values and infinities end at the
        // nearest limit. Both limits are whole numbers, so rounding afterwards cannot leave the
        // range.
        const auto inRange = hn::Clamp(number, hn::Set(d, INT16_MIN), hn::Set(d, INT16_MAX));
        // ConvertTo() alone would truncate. Round() goes to the nearest integer, and ties go to
        // the even one: 2.5 gives 2 and 3.5 gives 4.
        hn::StoreU(hn::DemoteTo(shorts, hn::ConvertTo(ints, hn::Round(inRange))), shorts, out + i);
    });
}

template <typename T>
void Interleave(std::size_t count, const T* a, const T* b, T* out) {
    // `count` is in pairs, so `out` takes 2 * count values: {1, 2} and {3, 4} become {1, 3, 2, 4}.
    // Writing runs ahead of reading, so `out` must not share memory with `a` or `b`.
    ForEachVector<T>(count, [=](auto d, std::size_t i) HWY_ATTR {
        hn::StoreInterleaved2(hn::LoadU(d, a + i), hn::LoadU(d, b + i), d, out + 2 * i);
    });
}

template <typename T>
void Deinterleave(std::size_t count, const T* in, T* a, T* b) {
    ForEachVector<T>(count, [=](auto d, std::size_t i) HWY_ATTR {
        hn::Vec<decltype(d)> even, odd;
        hn::LoadInterleaved2(d, in + 2 * i, even, odd);
        hn::StoreU(even, d, a + i);
        hn::StoreU(odd, d, b + i);
    });
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

void Convert(std::size_t count, const float* in, double* out) {
    KIVACCELERATE_DISPATCH(Widen)(count, in, out);
}

void Convert(std::size_t count, const double* in, float* out) {
    KIVACCELERATE_DISPATCH(RoundToFloat)(count, in, out);
}

void Convert(std::size_t count, const std::int16_t* in, float* out, int exponent) {
    // Multiplies by 2^-exponent: with exponent 15, 16384 becomes 0.5 and -32768 becomes -1.
    KIVACCELERATE_DISPATCH(FromInt16)(count, in, out, std::ldexp(1.0f, -exponent));
}

void Convert(std::size_t count, const float* in, std::int16_t* out, int exponent) {
    // The factor is again 2^-exponent, so undoing the conversion above takes the negated exponent.
    // With -15, 0.5 becomes 16384, while 1.0 scales to 32768 and is clamped to 32767.
    KIVACCELERATE_DISPATCH(ToInt16)(count, in, out, std::ldexp(1.0f, -exponent));
}

void Interleave(std::size_t count, const float* a, const float* b, float* out) {
    KIVACCELERATE_DISPATCH(Interleave<float>)(count, a, b, out);
}
void Interleave(std::size_t count, const double* a, const double* b, double* out) {
    KIVACCELERATE_DISPATCH(Interleave<double>)(count, a, b, out);
}

void Deinterleave(std::size_t count, const float* in, float* a, float* b) {
    KIVACCELERATE_DISPATCH(Deinterleave<float>)(count, in, a, b);
}
void Deinterleave(std::size_t count, const double* in, double* a, double* b) {
    KIVACCELERATE_DISPATCH(Deinterleave<double>)(count, in, a, b);
}

}  // namespace kivaccelerate::utility
#endif
