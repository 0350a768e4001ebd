#pragma once

#include <kivcore/export.h>

namespace dsp {

/// The flags of GetFFTWindow(): one shape, one form and any of the options. Other bits are ignored.
namespace fftwindow {

/// @name Shapes
/// Any higher value in the low byte gives a window of zeros.
/// @{
inline constexpr unsigned kTriangular = 0;
inline constexpr unsigned kHann = 1;
inline constexpr unsigned kHamming = 2;
inline constexpr unsigned kBlackman = 3;
inline constexpr unsigned kWelch = 4;
inline constexpr unsigned kBlackmanHarris = 5;
inline constexpr unsigned kKaiser140Db = 6;
inline constexpr unsigned kKaiser180Db = 7;
inline constexpr unsigned kKaiser = 8;  ///< For an attenuation of `param` dB.
inline constexpr unsigned kShapeMask = 0xff;
/// @}

/// @name Forms
/// @{
inline constexpr unsigned kWhole = 0x100;        ///< Symmetric about its peak at n/2.
inline constexpr unsigned kFallingHalf = 0x200;  ///< Of a window of 2n, from its peak on.
inline constexpr unsigned kRisingHalf = 0x400;   ///< Of a window of 2n, up to just before its peak.
/// @}

/// @name Options
/// @{
inline constexpr unsigned kReciprocal = 0x800;  ///< Each result v, multiplied or not, becomes 1/v; 0 stays 0.
inline constexpr unsigned kFloat = 0x1000;      ///< The array holds floats, not doubles.
inline constexpr unsigned kMultiply = 0x4000;   ///< Multiplies the window into what the array holds.
/// @}

}  // namespace fftwindow

/// Writes `n` values of a window to `out`.
///
/// The window is centred, takes up the fraction `span` of the length (0 < span <= 1), is zero outside
/// that and peaks at 1/span. Every shape starts with a zero: the triangular, Hann, Blackman and Welch
/// windows are the periodic forms, and the others are the symmetric form of one sample less, placed
/// after the zero. A window too narrow to have slopes is just its peak.
///
/// Allocates a temporary, and returns false with `out` untouched if it cannot, or if `span` is outside
/// (0, 1]. Any thread may call it.
ZERIZIZERID_API bool GetFFTWindow(void* out, int n, double span, unsigned flags, double param);

}  // namespace dsp
