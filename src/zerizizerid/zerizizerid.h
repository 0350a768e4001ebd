#pragma once

/// @file
/// The whole public interface of the library.

#include <zerizizerid/buffering/audio_buffer.h>
#include <zerizizerid/buffering/audio_buffer_channel.h>
#include <zerizizerid/buffering/audio_buffer_shell.h>
#include <zerizizerid/buffering/audio_delay_buffer.h>
#include <zerizizerid/buffering/audio_sub_buffer.h>
#include <zerizizerid/buffering/delay_buffer.h>
#include <zerizizerid/buffering/multi_channel_delay_buffer.h>
#include <zerizizerid/buffering/ring_buffer.h>
#include <zerizizerid/fft/bit_field.h>
#include <zerizizerid/fft/fft_pool.h>
#include <zerizizerid/fft/fft_window.h>
#include <zerizizerid/fft/ipp_fft.h>
#include <zerizizerid/fft/joint_spectrum.h>
#include <zerizizerid/fft/lfft.h>
#include <zerizizerid/fft/range.h>
#include <zerizizerid/fft/unwrap_phase.h>
#include <zerizizerid/fft/white_noise.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/framework/delay_line.h>
#include <zerizizerid/framework/dsp_analyzer.h>
#include <zerizizerid/framework/dsp_multi_pass_analyzer.h>
#include <zerizizerid/framework/dsp_process.h>
#include <zerizizerid/framework/initializer.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/indexed_parameters.h>
#include <zerizizerid/utils/param_utils.h>
#include <zerizizerid/utils/power_of_two.h>
#include <zerizizerid/utils/rounding.h>
