/*
 * Builds windows from a single rising slope. Slope evaluates the chosen shape, DrawRise places it
 * so that it ends at the peak, and MakeWindow mirrors, reverses or cuts it into the requested
 * form. Deliver then writes the result to the caller's array, as floats or doubles, with the
 * multiply and reciprocal options. Everything is computed in a temporary first, so a failure
 * leaves the caller's array as it was.
 */
#include <zerizizerid/fft/fft_window.h>

#include <zerizizerid/utils/detail/bessel.h>
#include <zerizizerid/utils/detail/cosine_windows.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <numbers>
#include <span>
#include <vector>

namespace dsp {
namespace {

using namespace fftwindow;

/// Kaiser's empirical fit.
double KaiserBeta(double attenuationDb) {
    // For 120 dB this gives 0.1102 * 111.3, about 12.27. At 21 dB or less beta is 0, which makes
    // the Kaiser window flat.
    if (attenuationDb >= 50) return 0.1102 * (attenuationDb - 8.7);
    if (attenuationDb > 21)
        return 0.5842 * std::pow(attenuationDb - 21, 0.4) + 0.07886 * (attenuationDb - 21);
    return 0;
}

double AttenuationDb(unsigned shape, double param) {
    if (shape == kKaiser140Db) return 140;
    if (shape == kKaiser180Db) return 180;
    return shape == kKaiser ? param : 0;
}

/// The rising slope of a window, from 0 at position 0 to 1 at position `halfWidth`.
class Slope {
public:
    Slope(unsigned shape, std::size_t halfWidth, double param)
        : shape_(shape),
          halfWidth_(static_cast<double>(halfWidth)),
          beta_(KaiserBeta(AttenuationDb(shape, param))),
          kaiserPeak_(detail::FixedSeriesI0(beta_)) {}

    /// For positions 1 .. halfWidth, with a half width of at least 2.
    double At(double position) const {
        using std::cos, std::numbers::pi;
        // The periodic angle would be 0 one step before the first position, while the symmetric
        // one is 0 at the first position itself. Both reach pi at the peak. The symmetric form
        // divides by halfWidth_ - 1, hence the half width of at least 2.
        const double periodic = pi * position / halfWidth_;
        const double symmetric = pi * (position - 1) / (halfWidth_ - 1);
        const double toPeak = halfWidth_ - position;

        switch (shape_) {
            case kTriangular: return 1 - std::abs(1 - position / halfWidth_);
            case kHann: return detail::HannAt(periodic);
            case kHamming: return detail::HammingAt(symmetric);
            case kBlackman: return detail::BlackmanAt(periodic);
            case kWelch: return Parabola(toPeak / halfWidth_);
            case kBlackmanHarris: return detail::BlackmanHarrisAt(symmetric);
            // Only the three Kaiser shapes get here, as DrawRise has already turned higher values
            // away. At position 1 the root is 0, so the window starts at 1 / kaiserPeak_ rather
            // than at zero; at the peak the quotient is 1.
            default:
                return detail::FixedSeriesI0(beta_ * std::sqrt(Parabola(toPeak / (halfWidth_ - 1)))) /
                       kaiserPeak_;
        }
    }

private:
    static double Parabola(double x) { return 1 - x * x; }

    unsigned shape_;
    double halfWidth_;
    double beta_;
    double kaiserPeak_;
};

/// Draws the slope so that it peaks at the last value of `rise`, which starts out as zeros.
void DrawRise(std::span<double> rise, unsigned shape, std::size_t halfWidth, double peak, double param) {
    if (shape > kKaiser) return;
    if (halfWidth < 2) {
        rise.back() = peak;
        return;
    }
    const Slope slope(shape, halfWidth, param);
    // The half width is at most one less than the size of `rise`, so the first value always stays
    // 0.
    const std::span values = rise.last(halfWidth);
    for (std::size_t i = 0; i < halfWidth; ++i) values[i] = slope.At(static_cast<double>(i + 1)) * peak;
}

std::vector<double> MakeWindow(std::size_t length, double span, unsigned flags, double param) {
    const bool isHalf = (flags & (kFallingHalf | kRisingHalf)) != 0;
    // A half form is one side of a window twice as long, so its centre falls at `length`.
    const std::size_t wholeLength = isHalf ? 2 * length : length;
    const std::size_t centre = wholeLength / 2;
    const auto halfWidth = static_cast<std::size_t>(span * 0.5 * static_cast<double>(wholeLength));
    // The peak rises as the window narrows, which makes up for the smaller width. A triangular
    // window of 8 with a span of 0.5 has a half width of 2 and a peak of 2, and comes out as 0, 0,
    // 0, 1, 2, 1, 0, 0.
    const double peak = static_cast<float>(1 / span);

    // The extra value makes room for the slope from its zero to its peak inclusive. The final
    // pop_back() then drops the peak of a rising half, the closing zero of a falling half, or, in
    // a whole window, the value past the requested length.
    std::vector<double> window(length + 1);
    DrawRise({window.data(), centre + 1}, flags & kShapeMask, halfWidth, peak, param);
    if (flags & kFallingHalf)
        std::ranges::reverse(window);
    else if (!isHalf)
        std::reverse_copy(window.data(), window.data() + centre, window.data() + centre + 1);
    window.pop_back();
    return window;
}

template <class T>
void Deliver(std::span<const double> window, T* out, unsigned flags) {
    for (std::size_t i = 0; i < window.size(); ++i) {
        T value = static_cast<T>(window[i]);
        if (flags & kMultiply) value *= out[i];
        // Comes after the multiplication, so the product is what gets inverted. Testing for 0
        // avoids infinities at the window's zeros.
        if (flags & kReciprocal) value = value == 0 ? 0 : 1 / value;
        out[i] = value;
    }
}

}  // namespace

bool GetFFTWindow(void* out, int n, double span, unsigned flags, double param) {
    // Having nothing to write counts as success.
    if (!out || n < 1) return true;
    // A wider span would write past the end of `out`; the negated test also turns NaN away.
    if (!(span > 0 && span <= 1)) return false;

    std::vector<double> window;
    try {
        window = MakeWindow(static_cast<std::size_t>(n), span, flags, param);
    } catch (const std::bad_alloc&) {
        return false;
    }

    if (flags & kFloat)
        Deliver(window, static_cast<float*>(out), flags);
    else
        Deliver(window, static_cast<double*>(out), flags);
    return true;
}

}  // namespace dsp
