/*
 * Compares the exponential, logarithms, sine, cosine and arctangent with the standard library,
 * within the tolerance that Close sets. Arguments builds a list of edge cases and random values,
 * and ForEachInstructionSet runs the checks. Other tests require an element's result not to depend
 * on its neighbours, sines and cosines to stay within 1, and SinCos to work in place.
 */
#include <kivaccelerate/statistics.h>
#include <kivaccelerate/transcendental.h>
#include <platform/kernel_checks.h>

#include <limits>
#include <numbers>

namespace kivaccelerate::test {
namespace {

using namespace utility;

/// The values at which an approximation is likely to break, then random ones of every size that matters.
template <typename T>
std::vector<T> Arguments(std::size_t randomCount) {
    using Limits = std::numeric_limits<T>;
    std::vector<T> values{Limits::quiet_NaN()};
    // The exponential overflows between 88 and 89 in float and between 709 and 710 in double, so
    // these edges sit on both sides of the limit. Each is added with both signs.
    for (const T edge :
         std::initializer_list<T>{0, Limits::denorm_min(), Limits::min(), 1, 88, 89, 100, 200, 709, 710, 740,
                                  39001, 1e9, Limits::max(), Limits::infinity()})
        values.insert(values.end(), {edge, -edge});
    // The second argument is the list's current size, which differs from one peak to the next as
    // the list grows.
    for (const double peak : {1e-6, 2.0, 110.0, 750.0, 39000.0})
        std::ranges::copy(RandomValues<T>(randomCount, values.size(), peak), std::back_inserter(values));
    // Whole vectors of positive subnormals, and of the normal numbers just above them.
    for (int i = 1; i <= 16; ++i) values.push_back(Limits::denorm_min() * static_cast<T>(i * i * i));
    for (int i = 0; i < 16; ++i) values.push_back(Limits::min() * (1 + static_cast<T>(i) / 8));
    return values;
}

/// Within four units in the last place of `want`, or of `floor` if that is larger; the special values
/// exactly.
template <typename T>
bool Close(T got, T want, T floor) {
    if (!std::isfinite(want) || want == 0) return Same(got, want);
    // With a floor of 1, a float sine near zero may be off by about 4.8e-7 in absolute terms. The
    // smallest normal number keeps the tolerance from vanishing for subnormal results, where it
    // comes to four times the smallest subnormal.
    const T size = std::max({std::abs(want), floor, std::numeric_limits<T>::min()});
    return std::abs(got - want) <= 4 * std::numeric_limits<T>::epsilon() * size;
}

template <typename T>
void ExpectStandardResults() {
    // Sine and cosine get a floor of 1 because they are judged by absolute error near their zeros;
    // the others get 0 and are judged relative to the result.
    const struct {
        const char* name;
        void (*kernel)(std::size_t, const T*, T*);
        T (*standard)(T);
        T floor;
    } functions[] = {{"exp", Exp, [](T x) { return std::exp(x); }, 0},
                     {"ln", Ln, [](T x) { return std::log(x); }, 0},
                     {"log10", Log10, [](T x) { return std::log10(x); }, 0},
                     {"sin", Sin, [](T x) { return std::sin(x); }, 1},
                     {"cos", Cos, [](T x) { return std::cos(x); }, 1}};
    const auto arguments = Arguments<T>(1000);
    for (const auto& function : functions) {
        Fenced results(arguments);
        // The kernel runs in place, so the references below are computed from the untouched
        // arguments.
        function.kernel(arguments.size(), results.data(), results.data());
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            ASSERT_PRED3(Close<T>, results[i], function.standard(arguments[i]), function.floor)
                << function.name << " of " << arguments[i];
            // An element processed alone must give the same bits as within the long array,
            // whatever its position and neighbours there.
            T alone;
            function.kernel(1, &arguments[i], &alone);
            ASSERT_PRED2(Same<T>, alone, results[i]) << function.name << " of " << arguments[i];
        }
    }
}

TEST(Transcendental, AgreesWithTheStandardLibraryEverywhere) {
    ForEachInstructionSet(ExpectStandardResults<float>);
    ForEachInstructionSet(ExpectStandardResults<double>);
}

/// Across the ends of the range of normal results, where whole vectors hold nothing else: each exponential
/// is the same as beside a NaN, and where it is subnormal or overflows, it is the standard library's.
template <typename T>
void ExpectExpNearTheEndsOfTheNormalNumbers() {
    using Limits = std::numeric_limits<T>;
    std::vector<T> arguments, besideNaN;
    // Each end is swept by 4 to either side in steps of 1/64, which makes 513 arguments. For float
    // the ends lie near -103.3, -87.3 and 88.7.
    for (const T end : {std::log(Limits::denorm_min()), std::log(Limits::min()), std::log(Limits::max())})
        for (int i = -256; i <= 256; ++i) {
            arguments.push_back(end + static_cast<T>(i) / 64);
            // Arguments and NaNs alternate, so the partner of results[i] is at index 2 * i.
            besideNaN.insert(besideNaN.end(), {arguments.back(), Limits::quiet_NaN()});
        }
    Fenced results(arguments), resultsBesideNaN(besideNaN);
    Exp(arguments.size(), results.data(), results.data());
    Exp(besideNaN.size(), resultsBesideNaN.data(), resultsBesideNaN.data());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const T x = arguments[i], want = std::exp(x);
        ASSERT_PRED2(Same<T>, results[i], resultsBesideNaN[2 * i]) << "exp of " << x;
        // Results in the normal range need only match their twin beside a NaN; exact agreement
        // with std::exp is asked for where the result is subnormal, zero or infinite.
        if (std::abs(want) < Limits::min() || std::isinf(want)) {
            ASSERT_PRED2(Same<T>, results[i], want) << "exp of " << x;
        }
    }
}

TEST(Transcendental, ExpNearTheEndsOfTheNormalNumbersIsTheSameInAnyVector) {
    ForEachInstructionSet(ExpectExpNearTheEndsOfTheNormalNumbers<float>);
    ForEachInstructionSet(ExpectExpNearTheEndsOfTheNormalNumbers<double>);
}

template <typename T>
void ExpectStandardAngles() {
    const auto ys = Arguments<T>(20);
    // The list serves as both coordinates: its 163 values give 26569 pairs, with each axis,
    // infinity and NaN among them.
    for (const T x : ys) {
        // Atan2 overwrites the ordinates with the angles, so they are copied afresh for each x.
        // The temporary vector of x lasts until the call has returned.
        Fenced angles(ys);
        Atan2(ys.size(), angles.data(), std::vector(ys.size(), x).data(), angles.data());
        for (std::size_t i = 0; i < ys.size(); ++i)
            ASSERT_PRED3(Close<T>, angles[i], std::atan2(ys[i], x), T(0)) << ys[i] << ", " << x;
    }
}

TEST(Transcendental, Atan2CoversEveryQuadrantAxisAndInfinity) {
    ForEachInstructionSet(ExpectStandardAngles<float>);
    ForEachInstructionSet(ExpectStandardAngles<double>);
}

TEST(Transcendental, SineAndCosineNeverOvershootACrest) {
    auto radians = RandomValues<float>(4000, 1, 1e-3);
    // The small random values become offsets around 0, π/2, π and 3π/2, where the sine or the
    // cosine is at a crest and a rounding error could carry it past 1.
    for (std::size_t i = 0; i < radians.size(); ++i)
        radians[i] += static_cast<float>(i % 4) * std::numbers::pi_v<float> / 2;
    ForEachInstructionSet([&] {
        std::vector<float> sines(radians.size()), cosines(radians.size());
        SinCos(radians.size(), radians.data(), sines.data(), cosines.data());
        EXPECT_LE(MaxAbs(sines.size(), sines.data()), 1);
        EXPECT_LE(MaxAbs(cosines.size(), cosines.data()), 1);
    });
}

TEST(Transcendental, SinCosMayOverwriteItsAngles) {
    ForEachLength([](std::size_t count) {
        const auto radians = RandomValues<float>(count, 1, 100);
        // The first buffer is both the angles and the sines, so SinCos must not read an angle
        // again after storing its sine. The cosine buffer's initial contents merely give it the
        // right size.
        Fenced sines(radians), cosines(radians);
        SinCos(count, sines.data(), sines.data(), cosines.data());
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_TRUE(Close(sines[i], std::sin(radians[i]), 1.0f) &&
                        Close(cosines[i], std::cos(radians[i]), 1.0f));
    });
}

}  // namespace
}  // namespace kivaccelerate::test
