#pragma once

/// \file
/// All vector operations. What holds for every one of them, unless it says otherwise:
///
/// - The element count comes first and may be 0, in which case no pointer is touched.
/// - Arrays need no particular alignment, and nothing outside their `count` elements is read or written.
/// - An output may be the very same array as an input of its type, but must not overlap one partly.
/// - Nothing allocates, locks or throws, and the floating-point mode is the caller's.
/// - The widest instruction set of the machine is chosen at the first call.

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/conversion.h>
#include <kivaccelerate/convolution.h>
#include <kivaccelerate/copy.h>
#include <kivaccelerate/ordinary_samples.h>
#include <kivaccelerate/row_sums.h>
#include <kivaccelerate/scaled_transcendental.h>
#include <kivaccelerate/statistics.h>
#include <kivaccelerate/transcendental.h>
#include <kivaccelerate/window.h>
