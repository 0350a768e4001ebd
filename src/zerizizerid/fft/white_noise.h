#pragma once

/// @file
/// The header moved to `<zerizizerid/dither/white_noise.h>`, beside the dither that draws from it; this path
/// stays for hosts that include it.

#include <zerizizerid/dither/white_noise.h>
