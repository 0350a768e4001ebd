#pragma once

#include <platform/instruction_sets.h>
#include <support/random.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <span>
#include <vector>

namespace kivaccelerate::test {

/// Uniform values between -peak and peak, with the whole mantissa of T in use.
template <typename T>
std::vector<T> RandomValues(std::size_t count, std::uint64_t seed, double peak = 1) {
    dsp::test::Random random(seed);
    std::vector<T> values(count);
    for (T& value : values) value = static_cast<T>(random.Uniform(-peak, peak));
    return values;
}

/// An array off the vector boundary, between guard values that must survive it. Reading a guard spoils
/// any sum or extreme. A copy that reads past its source's end writes that source's guard past its own, so
/// the two need different guards for the overrun to show.
template <typename T>
class Fenced {
public:
    explicit Fenced(const std::vector<T>& values, T guard = kGuard)
        : store_(values.size() + 2 * kFence, guard), guard_(guard) {
        std::ranges::copy(values, data());
    }
    explicit Fenced(std::size_t count) : Fenced(std::vector<T>(count, kGuard)) {}
    Fenced(const Fenced&) = default;

    ~Fenced() {
        for (std::size_t i = 0; i < kFence; ++i)
            EXPECT_TRUE(store_[i] == guard_ && store_[store_.size() - 1 - i] == guard_) << "overrun";
    }

    T* data() { return store_.data() + kFence; }
    T operator[](std::size_t i) const { return store_[kFence + i]; }
    std::vector<T> Values() const { return {store_.begin() + kFence, store_.end() - kFence}; }

private:
    static constexpr std::size_t kFence = 17;
    static constexpr T kGuard = 12345;
    std::vector<T> store_;
    T guard_;
};

/// Runs `check(count)` on each instruction set, for counts around every vector width and unrolling.
template <typename Check>
void ForEachLength(Check check) {
    ForEachInstructionSet([&] {
        for (const int count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 31, 33, 63, 64, 87, 255, 531}) {
            SCOPED_TRACE(count);
            check(static_cast<std::size_t>(count));
        }
    });
}

/// Equal, with zeros of the same sign, or both NaN.
template <typename T>
bool Same(T a, T b) {
    return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace kivaccelerate::test
