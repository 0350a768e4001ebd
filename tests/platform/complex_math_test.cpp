/*
 * Checks the array kernels for complex products and polar conversion against std::complex and
 * std::atan2 on seeded random values. Each test runs its lambda through ForEachLength, so it
 * repeats for counts from zero up on each instruction set, and it writes into Fenced arrays whose
 * destructors look for overruns. Comparisons with the standard library carry a tolerance, while
 * two library routes to the same result must agree exactly.
 */
#include <kivaccelerate/complex_math.h>
#include <platform/kernel_checks.h>

namespace kivaccelerate::test {
namespace {

using namespace utility;

template <typename Pairs>
std::complex<double> Bin(const Pairs& pairs, std::size_t i) {
    // Widening to double keeps the rounding of the reference far below that of the float kernels.
    // Bin 3 is read from pairs[6] and pairs[7].
    return {pairs[2 * i], pairs[2 * i + 1]};
}

TEST(ComplexMath, MultipliesLikeStdComplex) {
    ForEachLength([](std::size_t count) {
        Fenced a(RandomValues<float>(2 * count, 1)), b(RandomValues<float>(2 * count, 2));
        // Both outputs start as a: the in-place product replaces it by a * b, while the sum keeps
        // it and gains a * b, hence the a * (b + 1) below.
        Fenced product(a), sum(a);
        Mul_InPlace(count, AsComplex(b.data()), AsComplex(product.data()));
        AddProduct(count, AsComplex(a.data()), AsComplex(b.data()), AsComplex(sum.data()));
        for (std::size_t i = 0; i < count; ++i) {
            // A failed assertion leaves only this lambda, so the remaining counts and instruction
            // sets still run.
            ASSERT_LT(std::abs(Bin(product, i) - Bin(a, i) * Bin(b, i)), 3e-7);
            ASSERT_LT(std::abs(Bin(sum, i) - Bin(a, i) * (Bin(b, i) + 1.0)), 5e-7);
        }
    });
}

TEST(ComplexMath, FusedProductsHaveTheBitsOfSeparateOnes) {
    ForEachLength([](std::size_t count) {
        const auto spectra = RandomValues<float>(40 * count, 1);
        Fenced separate(RandomValues<float>(2 * count, 2));
        const Fenced start(separate);
        std::vector<const Complex_Float*> a, b;
        // The comparison comes before the new term is added, so the first pass has no terms and
        // must leave the start values as they are; the last fuses nine.
        for (std::size_t term = 0; term < 10; ++term) {
            Fenced fused(start);
            AddProducts(count, term, a.data(), b.data(), AsComplex(fused.data()));
            ASSERT_EQ(fused.Values(), separate.Values()) << term;
            a.push_back(AsComplex(spectra.data()) + term * count);
            // The 40 * count floats hold 20 spectra of count bins: numbers 0 to 9 serve as a, 10
            // to 19 as b.
            b.push_back(AsComplex(spectra.data()) + (10 + term) * count);
            AddProduct(count, a.back(), b.back(), AsComplex(separate.data()));
        }
    });
}

TEST(ComplexMath, InterleavedBinsGoToPolarFormAndBack) {
    ForEachLength([](std::size_t count) {
        Fenced bins(RandomValues<float>(2 * count, 1));
        Fenced<float> power(count), magnitude(count), radius(count), phase(count), restored(2 * count);
        PowerSpectrum(count, AsComplex(bins.data()), power.data());
        Magnitude(count, AsComplex(bins.data()), magnitude.data());
        CartToPolar(count, AsComplex(bins.data()), radius.data(), phase.data());
        PolarToCart(count, radius.data(), phase.data(), AsComplex(restored.data()));
        EXPECT_EQ(radius.Values(), magnitude.Values());
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_NEAR(power[i], std::norm(Bin(bins, i)), 2e-7);
            ASSERT_NEAR(magnitude[i], std::abs(Bin(bins, i)), 2e-7);
            ASSERT_NEAR(phase[i], std::arg(Bin(bins, i)), 5e-7);
            ASSERT_LT(std::abs(Bin(restored, i) - Bin(bins, i)), 1e-6);
        }
    });
}

TEST(ComplexMath, SplitBinsGoToPolarFormAndBackInPlace) {
    ForEachLength([](std::size_t count) {
        const auto re = RandomValues<double>(count, 1), im = RandomValues<double>(count, 2);
        Fenced first(re), second(im), magnitude(re);
        // Here only the real parts are overwritten; the next call overwrites both of its inputs.
        // The untouched re and im remain as the reference.
        Magnitude(count, magnitude.data(), im.data(), magnitude.data());
        CartToPolar(count, first.data(), second.data(), first.data(), second.data());
        EXPECT_EQ(first.Values(), magnitude.Values());
        for (std::size_t i = 0; i < count; ++i) ASSERT_NEAR(second[i], std::atan2(im[i], re[i]), 1e-15);
        PolarToCart(count, first.data(), second.data(), first.data(), second.data());
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_LT(std::hypot(first[i] - re[i], second[i] - im[i]), 2e-15);
    });
}

}  // namespace
}  // namespace kivaccelerate::test
