/*
 * Does element-by-element arithmetic on float and double arrays with Highway's vector
 * instructions. The first half is compiled again for each instruction set that the build enables;
 * its templates describe the work on one vector and leave the loop to Map. The second half is
 * compiled once and holds the public overloads, which dispatch to the variant for the running
 * processor. The in-place and threshold functions mostly reuse other operations, with io as both
 * source and destination.
 */
#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/copy.h>

#include <limits>

// clang-format off
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it must name this very
// file and change if the file moves. The define has to precede that include, and loops_inl.h has
// to follow it, so the order is shielded from the formatter.
#define HWY_TARGET_INCLUDE <kivaccelerate/arithmetic.cpp>
#include <hwy/foreach_target.h>
#include <kivaccelerate/detail/loops_inl.h>
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace kivaccelerate::utility::HWY_NAMESPACE {
namespace {

template <typename T>
void Set(std::size_t count, T* dst, T value) {
    // Map gives the lambda a vector tag d, then one vector from each source array. There is no
    // source here, so d comes alone. HWY_ATTR is needed on each lambda, because a lambda does not
    // inherit the target attributes of the function around it.
    Map(count, dst, [value](auto d) HWY_ATTR { return hn::Set(d, value); });
}

template <typename T>
void Add(std::size_t count, const T* a, const T* b, T* out) {
    Map(
        count, out, [](auto, auto x, auto y) HWY_ATTR { return x + y; }, a, b);
}

template <typename T>
void AddConstant(std::size_t count, const T* src, T* dst, T offset) {
    // The scalar is captured as it is and spread over a vector inside the lambda, where d tells
    // the vector's type and width.
    Map(
        count, dst, [offset](auto d, auto x) HWY_ATTR { return x + hn::Set(d, offset); }, src);
}

template <typename T>
void Sub(std::size_t count, const T* a, const T* b, T* out) {
    Map(
        count, out, [](auto, auto x, auto y) HWY_ATTR { return x - y; }, a, b);
}

template <typename T>
void Mul(std::size_t count, const T* a, const T* b, T* out) {
    Map(
        count, out, [](auto, auto x, auto y) HWY_ATTR { return x * y; }, a, b);
}

template <typename T>
void MulConstant(std::size_t count, const T* src, T* dst, T factor) {
    Map(
        count, dst, [factor](auto d, auto x) HWY_ATTR { return x * hn::Set(d, factor); }, src);
}

template <typename T>
void Div(std::size_t count, const T* a, const T* b, T* out) {
    // Division by zero follows IEEE rules: it gives an infinity, or NaN for 0 / 0, and does not
    // stop the loop.
    Map(
        count, out, [](auto, auto x, auto y) HWY_ATTR { return x / y; }, a, b);
}

template <typename T>
void AddProduct(std::size_t count, const T* a, const T* b, T* io) {
    // io is the first source as well as the destination, so its old value arrives as sum. The
    // order of the sources must match the order of the lambda's parameters.
    Map(
        count, io, [](auto, auto sum, auto x, auto y) HWY_ATTR { return sum + x * y; }, io, a, b);
}

template <typename T>
void AddProductConstant(std::size_t count, const T* src, T* io, T factor) {
    // With a factor of 0.5, a src value of 10 and an io value of 1 leave 1 + 10 * 0.5 = 6 in io.
    const auto addScaled = [factor](auto d, auto sum, auto x)
                               HWY_ATTR { return sum + x * hn::Set(d, factor); };
    Map(count, io, addScaled, io, src);
}

template <typename T>
void Abs(std::size_t count, const T* src, T* dst) {
    Map(
        count, dst, [](auto, auto x) HWY_ATTR { return hn::Abs(x); }, src);
}

template <typename T>
void Sqrt(std::size_t count, const T* src, T* dst) {
    // A negative element gives NaN.
    Map(
        count, dst, [](auto, auto x) HWY_ATTR { return hn::Sqrt(x); }, src);
}

// Keeps the larger of the two values at each position: io {1, 5} with src {3, 2} becomes {3, 5}.
// Not a template, as only float is offered.
void Maximum_InPlace(std::size_t count, const float* src, float* io) {
    Map(
        count, io, [](auto, auto kept, auto x) HWY_ATTR { return Larger(kept, x); }, io, src);
}

template <typename T>
void Trim(std::size_t count, const T* src, T* dst, T low, T high) {
    // The lower limit is applied first and the upper one last. With limits -1 and 1, 3 becomes 1
    // and -2 becomes -1. If low were above high, every element would end up as high.
    const auto clamp = [low, high](auto d, auto x)
                           HWY_ATTR { return Smaller(Larger(x, hn::Set(d, low)), hn::Set(d, high)); };
    Map(count, dst, clamp, src);
}

}  // namespace
}  // namespace kivaccelerate::utility::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kivaccelerate::utility {

// HWY_ONCE is true in only one of the passes over this file, so the public functions are defined a
// single time. Each overload names the template instance for its own type.
void Set(std::size_t count, float* dst, float value) {
    KIVACCELERATE_DISPATCH(Set<float>)(count, dst, value);
}
void Set(std::size_t count, double* dst, double value) {
    KIVACCELERATE_DISPATCH(Set<double>)(count, dst, value);
}

void Add(std::size_t count, const float* a, const float* b, float* out) {
    KIVACCELERATE_DISPATCH(Add<float>)(count, a, b, out);
}
void Add(std::size_t count, const double* a, const double* b, double* out) {
    KIVACCELERATE_DISPATCH(Add<double>)(count, a, b, out);
}

// Passes io as an operand and as the result at the same address, so Map has to read an element
// before it writes it. The call reaches the public Add above, not the template, which sits in the
// target's own namespace.
void Add_InPlace(std::size_t count, const float* src, float* io) {
    Add(count, io, src, io);
}
void Add_InPlace(std::size_t count, const double* src, double* io) {
    Add(count, io, src, io);
}

void AddConstant(std::size_t count, const float* src, float* dst, float offset) {
    KIVACCELERATE_DISPATCH(AddConstant<float>)(count, src, dst, offset);
}
void AddConstant(std::size_t count, const double* src, double* dst, double offset) {
    KIVACCELERATE_DISPATCH(AddConstant<double>)(count, src, dst, offset);
}

// Subtracts b from a: 5 in a and 2 in b give 3.
void Sub(std::size_t count, const float* a, const float* b, float* out) {
    KIVACCELERATE_DISPATCH(Sub<float>)(count, a, b, out);
}
void Sub(std::size_t count, const double* a, const double* b, double* out) {
    KIVACCELERATE_DISPATCH(Sub<double>)(count, a, b, out);
}

void Mul(std::size_t count, const float* a, const float* b, float* out) {
    KIVACCELERATE_DISPATCH(Mul<float>)(count, a, b, out);
}
void Mul(std::size_t count, const double* a, const double* b, double* out) {
    KIVACCELERATE_DISPATCH(Mul<double>)(count, a, b, out);
}

// Goes through the public Mul, so the dispatch happens there.
void Mul_InPlace(std::size_t count, const float* src, float* io) {
    Mul(count, io, src, io);
}
void Mul_InPlace(std::size_t count, const double* src, double* io) {
    Mul(count, io, src, io);
}

void MulConstant(std::size_t count, const float* src, float* dst, float factor) {
    KIVACCELERATE_DISPATCH(MulConstant<float>)(count, src, dst, factor);
}
void MulConstant(std::size_t count, const double* src, double* dst, double factor) {
    KIVACCELERATE_DISPATCH(MulConstant<double>)(count, src, dst, factor);
}

// Source and destination are the same array, which scales it where it lies.
void MulConstant_InPlace(std::size_t count, float* io, float factor) {
    MulConstant(count, io, io, factor);
}
void MulConstant_InPlace(std::size_t count, double* io, double factor) {
    MulConstant(count, io, io, factor);
}

// a holds the dividends and b the divisors.
void Div(std::size_t count, const float* a, const float* b, float* out) {
    KIVACCELERATE_DISPATCH(Div<float>)(count, a, b, out);
}
void Div(std::size_t count, const double* a, const double* b, double* out) {
    KIVACCELERATE_DISPATCH(Div<double>)(count, a, b, out);
}

// Adds to what io already holds, so the caller must set io before the first of a series of calls.
void AddProduct(std::size_t count, const float* a, const float* b, float* io) {
    KIVACCELERATE_DISPATCH(AddProduct<float>)(count, a, b, io);
}
void AddProduct(std::size_t count, const double* a, const double* b, double* io) {
    KIVACCELERATE_DISPATCH(AddProduct<double>)(count, a, b, io);
}

// Accumulates like AddProduct, but with one factor for the whole array. A gain applied while
// mixing src into io is a typical case.
void AddProductConstant(std::size_t count, const float* src, float* io, float factor) {
    KIVACCELERATE_DISPATCH(AddProductConstant<float>)(count, src, io, factor);
}
void AddProductConstant(std::size_t count, const double* src, double* io, double factor) {
    KIVACCELERATE_DISPATCH(AddProductConstant<double>)(count, src, io, factor);
}

void Abs(std::size_t count, const float* src, float* dst) {
    KIVACCELERATE_DISPATCH(Abs<float>)(count, src, dst);
}
void Abs(std::size_t count, const double* src, double* dst) {
    KIVACCELERATE_DISPATCH(Abs<double>)(count, src, dst);
}

void Sqrt(std::size_t count, const float* src, float* dst) {
    KIVACCELERATE_DISPATCH(Sqrt<float>)(count, src, dst);
}
void Sqrt(std::size_t count, const double* src, double* dst) {
    KIVACCELERATE_DISPATCH(Sqrt<double>)(count, src, dst);
}

// The kernel is a plain function, so the dispatch names no type.
void Maximum_InPlace(std::size_t count, const float* src, float* io) {
    KIVACCELERATE_DISPATCH(Maximum_InPlace)(count, src, io);
}

// Raises what is below the level and keeps the rest: at 0.5, 0.2 becomes 0.5 and 0.9 stays. The
// infinite upper limit leaves that side open. Trim is defined further down, so its declaration has
// to come from the header.
void Threshold_LT_InPlace(std::size_t count, float* io, float level) {
    Trim(count, io, io, level, std::numeric_limits<float>::infinity());
}
void Threshold_LT_InPlace(std::size_t count, double* io, double level) {
    Trim(count, io, io, level, std::numeric_limits<double>::infinity());
}

// The mirror image: at 0.5, 0.9 becomes 0.5 and 0.2 stays, as the lower limit is minus infinity.
void Threshold_GT_InPlace(std::size_t count, float* io, float level) {
    Trim(count, io, io, -std::numeric_limits<float>::infinity(), level);
}
void Threshold_GT_InPlace(std::size_t count, double* io, double level) {
    Trim(count, io, io, -std::numeric_limits<double>::infinity(), level);
}

// Expects low to be no greater than high; nothing checks it. src and dst may be the same array, as
// the thresholds above rely on.
void Trim(std::size_t count, const float* src, float* dst, float low, float high) {
    KIVACCELERATE_DISPATCH(Trim<float>)(count, src, dst, low, high);
}
void Trim(std::size_t count, const double* src, double* dst, double low, double high) {
    KIVACCELERATE_DISPATCH(Trim<double>)(count, src, dst, low, high);
}

}  // namespace kivaccelerate::utility
#endif
