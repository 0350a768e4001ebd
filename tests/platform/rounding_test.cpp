#include <gtest/gtest.h>

namespace {

struct Pair {
    double a, b;
};

void RoundToFloat(Pair& pair) {
    pair.a = static_cast<float>(pair.a);
    pair.b = static_cast<float>(pair.b);
}

double MultiplyAdd(double a, double b, double c) {
    return a * b + c;
}

// The calls go through volatile pointers, so that they are compiled without knowing their arguments.

TEST(CompilerFlags, KeepNeighbouringFloatRoundings) {
    void (*volatile round)(Pair&) = RoundToFloat;
    Pair pair{0.1, 0.7};
    round(pair);
    EXPECT_EQ(pair.a, 0.1f);
    EXPECT_EQ(pair.b, 0.7f);
}

TEST(CompilerFlags, RoundAProductBeforeAddingToIt) {
    double (*volatile multiplyAdd)(double, double, double) = MultiplyAdd;
    EXPECT_EQ(multiplyAdd(1 + 0x1p-30, 1 - 0x1p-30, -1), 0);
}

}  // namespace
