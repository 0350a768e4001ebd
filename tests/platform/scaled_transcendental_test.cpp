/*
 * Checks that the combined kernels Power, ScaledExp, ScaledLn and MagnitudeAndScaledLn give the
 * same values as the chains of separate kernels they stand for. Arguments supplies inputs with
 * special values mixed in, the chain fills the expected vectors, and the combined kernel writes to
 * Fenced buffers. ExpectSameValues then compares element by element.
 */
#include <kivaccelerate/utility.h>
#include <platform/kernel_checks.h>

#include <limits>

namespace kivaccelerate::test {
namespace {

using namespace utility;

/// Random values of many sizes and both signs, with the edges of the logarithm and of the exponential.
template <typename T>
std::vector<T> Arguments(std::size_t count) {
    std::vector<T> values = RandomValues<T>(count, 5, 30);
    const T edges[] = {
        0, -0.0f, -1, 1, 1e-30f, std::numeric_limits<T>::infinity(), std::numeric_limits<T>::quiet_NaN()};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Every third value loses its sign and is scaled by 0 to 6, so the logarithm gets many
        // valid arguments: i = 3 scales by 3, i = 21 gives zero.
        if (i % 3 == 0) values[i] = std::abs(values[i]) * static_cast<T>(i % 7);
        // This comes second so that the edges are not altered by the scaling. Index 11 takes
        // edges[1], index 66 the NaN, and index 77 starts the list again.
        if (i % 11 == 0) values[i] = edges[i / 11 % std::size(edges)];
    }
    return values;
}

template <typename T>
void ExpectSameValues(const std::vector<T>& got, const std::vector<T>& want) {
    // A NaN never equals itself under ==, so the comparison goes through Same.
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(Same(got[i], want[i])) << i << ": " << want[i];
}

template <typename T>
void ExpectPowerOfSeparateSteps(std::size_t count) {
    const std::vector<T> bases = Arguments<T>(count);
    for (const T exponent : {T{0.04}, T{0.85}, T{1.6}}) {
        std::vector<T> want(count);
        Ln(count, bases.data(), want.data());
        MulConstant_InPlace(count, want.data(), exponent);
        Exp(count, want.data(), want.data());
        Fenced<T> got(count);
        Power(count, bases.data(), got.data(), exponent);
        ExpectSameValues(got.Values(), want);
        // The second run reads and writes one buffer, so a kernel that stored a result before it
        // had loaded the matching input would fail.
        Fenced<T> inPlace(bases);
        Power(count, inPlace.data(), inPlace.data(), exponent);
        ExpectSameValues(inPlace.Values(), want);
    }
}

template <typename T>
void ExpectScaledOfSeparateSteps(std::size_t count) {
    const std::vector<T> values = Arguments<T>(count);
    std::vector<T> want(count);
    Fenced<T> got(count);
    MulConstant(count, values.data(), want.data(), T{0.115});
    Exp(count, want.data(), want.data());
    ScaledExp(count, values.data(), got.data(), T{0.115});
    ExpectSameValues(got.Values(), want);

    Ln(count, values.data(), want.data());
    MulConstant_InPlace(count, want.data(), T{8.7});
    ScaledLn(count, values.data(), got.data(), T{8.7});
    ExpectSameValues(got.Values(), want);
}

TEST(ScaledTranscendental, HasTheBitsOfTheSeparateSteps) {
    ForEachLength([](std::size_t count) {
        ExpectPowerOfSeparateSteps<float>(count);
        ExpectPowerOfSeparateSteps<double>(count);
        ExpectScaledOfSeparateSteps<float>(count);
        ExpectScaledOfSeparateSteps<double>(count);
    });
}

// Floors of 0 and below let zero magnitudes through to the logarithm, and a subnormal floor lets subnormal
// ones through: no magnitude is subnormal by itself. The squares of the pairs near the smallest doubles are
// subnormal, or vanish.
TEST(ScaledTranscendental, MeasuresPairsLikeTheSeparateSteps) {
    ForEachLength([](std::size_t count) {
        std::vector<double> pairs = Arguments<double>(2 * count);
        for (std::size_t i = 0; i < count; i += 5) pairs[2 * i] = pairs[2 * i + 1] = 0;
        // The pair (3 denorm_min, -1e-160) has squares that vanish and that come to about 1e-320,
        // which is subnormal. At i = 10 it replaces the zero pair set by the loop before.
        for (std::size_t i = 3; i < count; i += 7) {
            pairs[2 * i] = 3 * std::numeric_limits<double>::denorm_min();
            pairs[2 * i + 1] = -1e-160;
        }
        // The floor of 1e-20 lifts the magnitude of about 1e-160 from the tiny pairs, while the
        // other floors leave it as it is.
        for (const double smallest : {1e-20, 3e-310, 0.0, -1.0}) {
            SCOPED_TRACE(smallest);
            std::vector<double> re(count), im(count), magnitude(count), level(count);
            Deinterleave(count, pairs.data(), re.data(), im.data());
            Magnitude(count, re.data(), im.data(), magnitude.data());
            // The floor is applied before the logarithm and stays in the magnitudes, so the
            // combined kernel must return floored magnitudes, not raw ones. The level is then 8.7
            // ln(m) + 4.6.
            Threshold_LT_InPlace(count, magnitude.data(), smallest);
            Ln(count, magnitude.data(), level.data());
            MulConstant_InPlace(count, level.data(), 8.7);
            AddConstant(count, level.data(), level.data(), 4.6);

            Fenced<double> gotMagnitude(count), gotLevel(count);
            MagnitudeAndScaledLn(count, pairs.data(), smallest, 8.7, 4.6, gotMagnitude.data(),
                                 gotLevel.data());
            ExpectSameValues(gotMagnitude.Values(), magnitude);
            ExpectSameValues(gotLevel.Values(), level);
        }
    });
}

}  // namespace
}  // namespace kivaccelerate::test
