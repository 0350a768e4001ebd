#pragma once

#include <span>

namespace dsp::noclip {

enum class SincWindow { kHann, kHamming, kBlackman };

/// Writes a windowed-sinc low-pass of three or more taps. Cutoffs are fractions of half the sample rate; a
/// `lowerCutoff` other than 0 makes it a band-pass.
void DesignWindowedSinc(std::span<float> taps, SincWindow window, double cutoff, double lowerCutoff = 0);

}  // namespace dsp::noclip
