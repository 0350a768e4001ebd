#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace dsp {

/// The Hann-weighted mean of the last 2N + 1 values of a stream, at a constant cost for any N.
///
/// It delays by N and has unit gain. Call Init(), then Push() for each value; until Init() the values pass
/// through. Only Init(), Reserve() and copying allocate.
template <class T>
class RunningHann {
public:
    RunningHann() = default;
    RunningHann(const RunningHann&) = default;
    RunningHann(RunningHann&&) noexcept = default;
    RunningHann& operator=(const RunningHann&) = default;
    RunningHann& operator=(RunningHann&&) noexcept = default;
    virtual ~RunningHann() = default;

    /// Starts a window of zeros with N = `halfLength`. N = 0 passes values through.
    void Init(std::size_t halfLength) {
        const std::size_t length = 2 * halfLength + 1;
        const double halfStep = std::numbers::pi / static_cast<double>(length);
        ring_.assign(length, T{0});
        next_ = 0;
        passes_ = 0;
        scale_ = 1.0f / static_cast<float>(length);
        step_ = {std::cos(2 * halfStep), std::sin(2 * halfStep)};
        newest_ = {-std::cos(halfStep), std::sin(halfStep)};
        rotatingSum_ = {};
        plainSum_ = 0;
    }

    /// Lets Init() make windows of up to `length` values without allocating.
    void Reserve(std::size_t length) { ring_.reserve(length); }

    /// Replaces the oldest value by `value` and returns the weighted mean.
    T Push(T value) {
        if (ring_.size() <= 1) return value;
        const double change = double{value} - ring_[next_];
        rotatingSum_ = {step_.re * rotatingSum_.re + step_.im * rotatingSum_.im + newest_.re * change,
                        step_.re * rotatingSum_.im - step_.im * rotatingSum_.re + newest_.im * change};
        plainSum_ += change;
        ring_[next_] = value;
        if (++next_ == ring_.size()) StartPass();
        return static_cast<T>((rotatingSum_.re + plainSum_) * scale_);
    }

private:
    struct Phasor {
        double re = 0;
        double im = 0;
    };

    static constexpr int kPassesBetweenRefreshes = 128;

    void StartPass() {
        next_ = 0;
        if (++passes_ == kPassesBetweenRefreshes) RefreshSums();
    }

    /// The recursion never forgets a rounding error by itself.
    void RefreshSums() {
        passes_ = 0;
        rotatingSum_ = {};
        plainSum_ = 0;
        Phasor weight{newest_.re, -newest_.im};
        for (const double value : ring_) {
            rotatingSum_.re += value * weight.re;
            rotatingSum_.im += value * weight.im;
            plainSum_ += value;
            weight = {weight.re * step_.re - weight.im * step_.im,
                      weight.im * step_.re + weight.re * step_.im};
        }
    }

    std::vector<T> ring_;
    std::size_t next_ = 0;
    int passes_ = 0;

    // The window 1 - cos is a plain sum plus the real part of a sum that turns by one step per value.
    double scale_ = 1;
    Phasor step_;
    Phasor newest_;
    Phasor rotatingSum_;
    double plainSum_ = 0;
};

}  // namespace dsp
