/*
 * Checks the kernels that multiply and add frames of samples against plain loops, bit for bit. The
 * kernels work in place or widen and round on the way, so the loops fix where a float becomes a
 * double and where the result is rounded back. The arguments contain values at which a misplaced
 * rounding or a lost sign of zero would show.
 */
#include <kivaccelerate/utility.h>
#include <platform/kernel_checks.h>
#include <zerizizerid/denoise/detail/kernels/frame_arithmetic.h>

#include <limits>

namespace dsp::test {
namespace {

using namespace denoise::detail;
using namespace kivaccelerate::test;
using namespace kivaccelerate::utility;

/// Random values with zeros of both signs, infinities, NaN, values that overflow or underflow a float,
/// and subnormal doubles.
template <typename T>
std::vector<T> Arguments(std::size_t count, std::uint64_t seed) {
    constexpr T kInfinity = std::numeric_limits<T>::infinity();
    // Negative zero is written as -T{0} because the integer -0 is simply 0 and would lose the
    // sign. Two neighbours of 3.4e38 each fit a float, but their sum does not.
    const T edges[] = {0,
                       -T{0},
                       kInfinity,
                       -kInfinity,
                       std::numeric_limits<T>::quiet_NaN(),
                       static_cast<T>(3.4e38),
                       static_cast<T>(-3.4e38),
                       static_cast<T>(1e-40),
                       std::numeric_limits<T>::denorm_min()};
    std::vector<T> values = RandomValues<T>(count, seed, 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (i % 4 == 1) values[i] = edges[(i / 4 + seed) % std::size(edges)];
    return values;
}

// Loops over the expected values alone, so `got` must hold at least as many elements.
template <typename T>
void ExpectSameValues(const std::vector<T>& got, const std::vector<T>& want) {
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(Same(got[i], want[i])) << i << ": " << want[i];
}

TEST(FrameArithmetic, HasTheBitsOfThePlainLoops) {
    ForEachLength([](std::size_t count) {
        const std::vector<float> samples = Arguments<float>(count, 1);
        const std::vector<double> factors = Arguments<double>(2 * count, 2);
        const std::vector<double> pairs = Arguments<double>(2 * count, 3);

        std::vector<double> widened(count);
        Convert(count, samples.data(), widened.data());
        // Samples are widened before the product, which is therefore rounded as a double. The
        // factors hold two values per element for the complex case; here only the first count are
        // used.
        Mul_InPlace(count, factors.data(), widened.data());
        Fenced<double> gotWidened(count);
        MulWidened(count, samples.data(), factors.data(), gotWidened.data());
        ExpectSameValues(gotWidened.Values(), widened);

        std::vector<double> scaled = pairs, turned = pairs;
        for (std::size_t i = 0; i < count; ++i) {
            scaled[2 * i] *= factors[i];
            scaled[2 * i + 1] *= factors[i];
            // Both parts are read from `pairs`, since the first assignment to `turned` replaces
            // the real part that the second still needs. For example (1 + 2i)(3 + 4i) gives -5 +
            // 10i. The product is spelled out because a library complex multiplication may treat
            // infinities and NaN differently.
            const double re = pairs[2 * i], im = pairs[2 * i + 1];
            turned[2 * i] = re * factors[2 * i] - im * factors[2 * i + 1];
            turned[2 * i + 1] = re * factors[2 * i + 1] + im * factors[2 * i];
        }
        Fenced<double> gotScaled(pairs), gotTurned(pairs);
        MulPairs(count, factors.data(), gotScaled.data());
        MulComplexPairs(count, factors.data(), gotTurned.data());
        ExpectSameValues(gotScaled.Values(), scaled);
        ExpectSameValues(gotTurned.Values(), turned);

        std::vector<float> withProduct = samples, withSum = samples;
        for (std::size_t i = 0; i < count; ++i) {
            // The sum is formed in double and rounded to float once. With a sample of 1 and a
            // product of 2^-24 + 2^-50 this gives 1 + 2^-23, whereas a product rounded to float
            // first would leave a tie that ends at 1.
            withProduct[i] = static_cast<float>(samples[i] + pairs[i] * factors[i]);
            withSum[i] = static_cast<float>(samples[i] + pairs[i]);
        }
        Fenced<float> gotProduct(samples), gotSum(samples);
        AddProductRounded(count, pairs.data(), factors.data(), gotProduct.data());
        AddRounded(count, pairs.data(), gotSum.data());
        ExpectSameValues(gotProduct.Values(), withProduct);
        ExpectSameValues(gotSum.Values(), withSum);
    });
}

}  // namespace
}  // namespace dsp::test
