/*
 * Multiplies, accumulates and measures complex spectra, interleaved or split. The interleaved
 * kernels load bins into separate vectors of real and imaginary parts, work on those, and
 * interleave again only when the result is complex. Mul(), AddProduct() and AddProducts() all go
 * through one MulAdd(), which is what makes their rounding agree. Magnitude() is built from
 * PowerSpectrum() and the Sqrt() of arithmetic.h, with the output array holding the powers in
 * between.
 */
#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/complex_math.h>

#include <array>
#include <utility>

// clang-format off
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE <kivaccelerate/complex_math.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

// Few enough streams for the prefetcher to follow, and enough to make the sums' loads and stores negligible.
constexpr std::size_t kTermsPerPass = 4;

// One vector of real parts and one of imaginary parts, so lane n of both together is one complex
// value.
template <typename D>
struct ComplexVector {
    hn::Vec<D> re, im;
};

// Reads as many bins as `d` has lanes, hence twice as many floats. The cast relies on the
// standard's guarantee that a std::complex<float> is laid out as its real part followed by its
// imaginary part.
template <typename D>
HWY_API ComplexVector<D> Load(D d, const Complex_Float* bins) {
    ComplexVector<D> z;
    hn::LoadInterleaved2(d, reinterpret_cast<const float*>(bins), z.re, z.im);
    return z;
}

template <typename D>
HWY_API void Store(const ComplexVector<D>& z, D d, Complex_Float* bins) {
    hn::StoreInterleaved2(z.re, z.im, d, reinterpret_cast<float*>(bins));
}

// Returns a * b + sum. For a = 1 + 2j, b = 3 + 4j and sum = 1 + 1j, the real part is 1 + 3 - 8 =
// -4 and the imaginary part 1 + 4 + 6 = 11. The order of the steps fixes the rounding, so changing
// it changes the bits of each product function here.
template <typename D>
HWY_API ComplexVector<D> MulAdd(const ComplexVector<D>& a, const ComplexVector<D>& b,
                                const ComplexVector<D>& sum) {
    return {hn::NegMulAdd(a.im, b.im, hn::MulAdd(a.re, b.re, sum.re)),
            hn::MulAdd(a.im, b.re, hn::MulAdd(a.re, b.im, sum.im))};
}

// `count` is in bins, and so is `i`: one step of float lanes covers that many complex values,
// since Load() fills two vectors.
void Mul(std::size_t count, const Complex_Float* a, const Complex_Float* b, Complex_Float* out) {
    ForEachVector<float>(count, [=](auto d, std::size_t i) HWY_ATTR {
        Store(MulAdd(Load(d, a + i), Load(d, b + i), {hn::Zero(d), hn::Zero(d)}), d, out + i);
    });
}

void AddProduct(std::size_t count, const Complex_Float* a, const Complex_Float* b, Complex_Float* io) {
    ForEachVector<float>(count, [=](auto d, std::size_t i) HWY_ATTR {
        Store(MulAdd(Load(d, a + i), Load(d, b + i), Load(d, io + i)), d, io + i);
    });
}

// Adds one product per index in kTerm, loading and storing `io` once per vector, not once per
// term. The fold over the comma operator runs from left to right, so the terms are added in the
// order of the arrays.
template <std::size_t... kTerm>
HWY_API void AddProductsInOnePass(std::size_t count, const Complex_Float* const* a,
                                  const Complex_Float* const* b, Complex_Float* io,
                                  std::index_sequence<kTerm...>) {
    // As local copies, the pointers need not be read again after each store.
    const std::array left{a[kTerm]...};
    const std::array right{b[kTerm]...};
    ForEachVector<float>(count, [=](auto d, std::size_t i) HWY_ATTR {
        auto sum = Load(d, io + i);
        ((sum = MulAdd(Load(d, left[kTerm] + i), Load(d, right[kTerm] + i), sum)), ...);
        Store(sum, d, io + i);
    });
}

void AddProducts(std::size_t count, std::size_t terms, const Complex_Float* const* a,
                 const Complex_Float* const* b, Complex_Float* io) {
    std::size_t term = 0;
    // With 10 terms, two passes take 4 each and the loop below adds the last 2 singly. With no
    // terms, `io` is left as it was.
    for (; term + kTermsPerPass <= terms; term += kTermsPerPass)
        AddProductsInOnePass(count, a + term, b + term, io, std::make_index_sequence<kTermsPerPass>());
    for (; term < terms; ++term) AddProduct(count, a[term], b[term], io);
}

// The interleaved counterpart of PowerSpectrum() below: two floats are read for each one written,
// so 3 + 4j gives 25.
void InterleavedPower(std::size_t count, const Complex_Float* bins, float* power) {
    ForEachVector<float>(count, [=](auto d, std::size_t i) HWY_ATTR {
        const auto z = Load(d, bins + i);
        hn::StoreU(z.re * z.re + z.im * z.im, d, power + i);
    });
}

template <typename T>
void PowerSpectrum(std::size_t count, const T* re, const T* im, T* power) {
    Map(
        count, power, [](auto, auto x, auto y) HWY_ATTR { return x * x + y * y; }, re, im);
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

void Mul(std::size_t count, const Complex_Float* a, const Complex_Float* b, Complex_Float* out) {
    KIVACCELERATE_DISPATCH(Mul)(count, a, b, out);
}

void Mul_InPlace(std::size_t count, const Complex_Float* src, Complex_Float* io) {
    // Mul() loads both operands of a step before it stores the result, which lets `io` be an input
    // and the output.
    Mul(count, io, src, io);
}

void AddProduct(std::size_t count, const Complex_Float* a, const Complex_Float* b, Complex_Float* io) {
    KIVACCELERATE_DISPATCH(AddProduct)(count, a, b, io);
}

void AddProducts(std::size_t count, std::size_t terms, const Complex_Float* const* a,
                 const Complex_Float* const* b, Complex_Float* io) {
    KIVACCELERATE_DISPATCH(AddProducts)(count, terms, a, b, io);
}

void PowerSpectrum(std::size_t count, const Complex_Float* bins, float* power) {
    KIVACCELERATE_DISPATCH(InterleavedPower)(count, bins, power);
}
void PowerSpectrum(std::size_t count, const float* re, const float* im, float* power) {
    KIVACCELERATE_DISPATCH(PowerSpectrum<float>)(count, re, im, power);
}
void PowerSpectrum(std::size_t count, const double* re, const double* im, double* power) {
    KIVACCELERATE_DISPATCH(PowerSpectrum<double>)(count, re, im, power);
}

// The powers are written to `magnitude` and then replaced by their roots, so no scratch buffer is
// needed: 3 + 4j leaves 25, then 5. Very small parts vanish in the squares: 1e-23 squared is below
// the smallest float, and gives 0.
void Magnitude(std::size_t count, const Complex_Float* bins, float* magnitude) {
    PowerSpectrum(count, bins, magnitude);
    Sqrt(count, magnitude, magnitude);
}
void Magnitude(std::size_t count, const float* re, const float* im, float* magnitude) {
    PowerSpectrum(count, re, im, magnitude);
    Sqrt(count, magnitude, magnitude);
}
void Magnitude(std::size_t count, const double* re, const double* im, double* magnitude) {
    PowerSpectrum(count, re, im, magnitude);
    Sqrt(count, magnitude, magnitude);
}

}  // namespace kivaccelerate::utility
#endif
