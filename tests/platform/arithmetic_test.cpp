/*
 * Runs the arithmetic, conversion and copy kernels over the lengths that ForEachLength supplies
 * and compares each output element with a scalar expression. For arithmetic, a table pairs a
 * kernel call with its per-element formula, and one checker walks that table for float and double,
 * writing first to a separate buffer and then over the first input. Conversions are checked
 * against casts, a table of 16-bit cases, and a split and rejoin of pairs.
 */
#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/conversion.h>
#include <kivaccelerate/copy.h>
#include <platform/kernel_checks.h>

#include <limits>

namespace kivaccelerate::test {
namespace {

using namespace utility;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// Both members are plain function pointers, so the lambdas that OPERATION builds must stay
// captureless. The kernel handles a whole array, the formula one element, where io is the value
// the output held before the call.
template <typename T>
struct Operation {
    const char* name;
    void (*kernel)(std::size_t count, const T* a, const T* b, T* io);
    T (*formula)(T a, T b, T io);
};

// clang-format off
#define OPERATION(call, result)                                                                    \
    Operation<T>{#call,                                                                            \
                 [](std::size_t n, [[maybe_unused]] const T* a, [[maybe_unused]] const T* b, T* io) { call; }, \
                 []([[maybe_unused]] T a, [[maybe_unused]] T b, [[maybe_unused]] T io) -> T { return result; }}
// clang-format on

template <typename T>
std::vector<Operation<T>> Operations() {
    // Static storage lets the captureless lambdas use this even where std::clamp binds a reference
    // to it.
    static constexpr T kLevel = T(0.3);
    std::vector operations{
        OPERATION(Set(n, io, kLevel), kLevel),
        OPERATION(Zero(n, io), 0),
        OPERATION(Copy(n, a, io), a),
        OPERATION(Add(n, a, b, io), a + b),
        OPERATION(Add_InPlace(n, a, io), io + a),
        OPERATION(AddConstant(n, a, io, kLevel), a + kLevel),
        OPERATION(Sub(n, a, b, io), a - b),
        OPERATION(Mul(n, a, b, io), a * b),
        OPERATION(Mul_InPlace(n, a, io), io * a),
        OPERATION(MulConstant(n, a, io, kLevel), a * kLevel),
        OPERATION(MulConstant_InPlace(n, io, kLevel), io * kLevel),
        OPERATION(Div(n, a, b, io), a / b),
        OPERATION(AddProduct(n, a, b, io), io + a * b),
        OPERATION(AddProductConstant(n, a, io, kLevel), io + a * kLevel),
        OPERATION(Abs(n, a, io), std::abs(a)),
        OPERATION(Sqrt(n, a, io), std::sqrt(a)),
        OPERATION(Threshold_LT_InPlace(n, io, kLevel), io < kLevel ? kLevel : io),
        OPERATION(Threshold_GT_InPlace(n, io, kLevel), io > kLevel ? kLevel : io),
        OPERATION(Trim(n, a, io, -kLevel, kLevel), std::clamp(a, -kLevel, kLevel)),
    };
    // For double the branch is discarded at instantiation, so Maximum_InPlace is required for
    // float only. Argument order matters in the formula: std::max(io, a) returns io when either
    // value is NaN.
    if constexpr (std::is_same_v<T, float>)
        operations.push_back(OPERATION(Maximum_InPlace(n, a, io), std::max(io, a)));
    return operations;
}

// Specials start at index seed and recur every 6 + seed elements. Seed 1 hits 1, 8, 15, 22, 29,
// which modulo 5 picks entries 1, 3, 0, 2, 4, so all five appear. A seed that makes the stride a
// multiple of 5, such as 4, would repeat a single special. Arrays no longer than seed get none.
template <typename T>
std::vector<T> RandomWithSpecials(std::size_t count, std::size_t seed) {
    const T specials[] = {kNan, kInfinity, -kInfinity, 0, -T(0)};
    auto values = RandomValues<T>(count, seed);
    for (std::size_t i = seed; i < count; i += 6 + seed) values[i] = specials[i % std::size(specials)];
    return values;
}

template <typename T>
void ExpectPlainLoopResults(std::size_t count) {
    Fenced a(RandomWithSpecials<T>(count, 1)), b(RandomWithSpecials<T>(count, 2));
    const auto before = RandomWithSpecials<T>(count, 3);
    for (const auto& operation : Operations<T>()) {
        // Fresh copies for each operation, since kernels overwrite io while the formulas still
        // need the old contents from before and a.
        Fenced apart(before), inPlace(a);
        operation.kernel(count, a.data(), b.data(), apart.data());
        // Here io aliases a, so the formula's third argument becomes a[i]: AddProduct must yield a
        // + a * b.
        operation.kernel(count, inPlace.data(), b.data(), inPlace.data());
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_PRED2(Same<T>, apart[i], operation.formula(a[i], b[i], before[i])) << operation.name;
            ASSERT_PRED2(Same<T>, inPlace[i], operation.formula(a[i], b[i], a[i])) << operation.name;
        }
        // A zero count must return without touching the null pointers.
        operation.kernel(0, nullptr, nullptr, nullptr);
    }
}

TEST(Arithmetic, HasTheBitsOfThePlainLoop) {
    ForEachLength(ExpectPlainLoopResults<float>);
    ForEachLength(ExpectPlainLoopResults<double>);
}

TEST(Conversion, WidensAndNarrowsLikeACast) {
    ForEachLength([](std::size_t count) {
        Fenced precise(RandomWithSpecials<double>(count, 1));
        Fenced<float> narrow(count);
        Fenced<double> wide(count);
        Convert(count, precise.data(), narrow.data());
        Convert(count, narrow.data(), wide.data());
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_PRED2(Same<float>, narrow[i], static_cast<float>(precise[i]));
            ASSERT_PRED2(Same<double>, wide[i], narrow[i]);
        }
    });
}

TEST(Conversion, SixteenBitsRoundToEvenSaturateAndComeBack) {
    constexpr float kStep = 1.0f / 32768;
    // Inputs are scaled by 32768 before rounding. Ties go to the even neighbour: 0.5 steps give 0,
    // 1.5 give 2, -2.5 give -2. An input of 1 would be 32768, one past the largest word, so it
    // saturates to 32767, and NaN becomes 0.
    const struct {
        float in;
        std::int16_t want;
    } cases[] = {{-1, -32768},        {1, 32767},           {0.5f * kStep, 0}, {1.5f * kStep, 2},
                 {-2.5f * kStep, -2}, {0.6f * kStep, 1},    {-0.25f, -8192},   {1e20f, 32767},
                 {kInfinity, 32767},  {-kInfinity, -32768}, {kNan, 0}};
    ForEachLength([&](std::size_t count) {
        Fenced<float> samples(count), restored(count);
        Fenced<std::int16_t> words(count);
        for (std::size_t i = 0; i < count; ++i) samples.data()[i] = cases[i % std::size(cases)].in;
        Convert(count, samples.data(), words.data(), -15);
        Convert(count, words.data(), restored.data(), 15);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(words[i], cases[i % std::size(cases)].want) << samples[i];
            // Exact equality is fair, because a 16-bit integer times a power of two fits a float
            // without rounding.
            ASSERT_EQ(restored[i], words[i] * kStep);
        }
    });
}

// Here count is the number of pairs, so the joined buffers hold twice as many elements. Two pairs
// p0 p1 p2 p3 split into even p0 p2 and odd p1 p3.
template <typename T>
void ExpectInterleavingRoundTrip(std::size_t count) {
    Fenced pairs(RandomValues<T>(2 * count, 1));
    Fenced<T> even(count), odd(count), rejoined(2 * count);
    Deinterleave(count, pairs.data(), even.data(), odd.data());
    Interleave(count, even.data(), odd.data(), rejoined.data());
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_TRUE(even[i] == pairs[2 * i] && odd[i] == pairs[2 * i + 1]);
    EXPECT_EQ(rejoined.Values(), pairs.Values());
}

TEST(Conversion, SplitsAndJoinsPairs) {
    ForEachLength(ExpectInterleavingRoundTrip<float>);
    ForEachLength(ExpectInterleavingRoundTrip<double>);
}

}  // namespace
}  // namespace kivaccelerate::test
