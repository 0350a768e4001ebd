#pragma once

/// @file
/// Fractional-delay kernels for both pitch effects. They are not normalised: 16 taps pass a constant
/// at 0.935 of its level, and 32 taps at 0.968.

namespace dsp::pitch {

inline constexpr int kKernelPhases = 4000;
inline constexpr int kMaxKernelTaps = 32;

/// Fills `phases` rows of `taps` windowed-sinc coefficients; row p is for the position p / `phases`.
void BuildKernelTable(int phases, int taps, float* table);

/// The value `fraction` (0 to 1) of a sample after `at`, from a table of kKernelPhases rows. Reads
/// from `taps` / 2 - 1 samples before `at` to `taps` / 2 + 1 after it.
float InterpolateWithKernels(float fraction, const float* at, const float* table, int taps);

}  // namespace dsp::pitch
