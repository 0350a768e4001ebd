#pragma once

/// @file
/// The header moved to `<zerizizerid/utils/bit_field.h>`, beside the rest of dsp::utils; this path stays for
/// hosts that include it.

#include <zerizizerid/utils/bit_field.h>
