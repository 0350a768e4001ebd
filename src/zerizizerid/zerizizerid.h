#pragma once

/// @file
/// The whole public interface of the library.

#include <zerizizerid/fft/bit_field.h>
#include <zerizizerid/fft/fft_pool.h>
#include <zerizizerid/fft/fft_window.h>
#include <zerizizerid/fft/ipp_fft.h>
#include <zerizizerid/fft/joint_spectrum.h>
#include <zerizizerid/fft/lfft.h>
#include <zerizizerid/fft/range.h>
#include <zerizizerid/fft/unwrap_phase.h>
#include <zerizizerid/fft/white_noise.h>
