#pragma once

#include <kivcore/export.h>

#include <cstddef>

/// \file
/// Multiplies an array by a symmetric window; below, t runs from 0 at the first element to 1 at the last.
/// A single element stays as it is. These are for set-up: fill an array with ones, window it, and keep it.
/// See utility.h for the rules common to all operations.

namespace kivaccelerate::utility {

/// 1 - |2t - 1|.
ZERIZIZERID_API void WindowBartlett(std::size_t count, float* io);

/// 0.5 - 0.5 cos(2 pi t).
ZERIZIZERID_API void WindowHann(std::size_t count, float* io);

/// 0.54 - 0.46 cos(2 pi t).
ZERIZIZERID_API void WindowHamming(std::size_t count, float* io);

/// (1 + alpha) / 2 - 0.5 cos(2 pi t) - alpha / 2 cos(4 pi t). The classic window has alpha = -0.16.
ZERIZIZERID_API void WindowBlackman(std::size_t count, float* io, float alpha);

/// I0(beta sqrt(1 - (2t - 1)^2)) / I0(beta), where beta = alpha (count - 1) / 2 and must stay below 700.
ZERIZIZERID_API void WindowKaiser(std::size_t count, float* io, float alpha);

}  // namespace kivaccelerate::utility
