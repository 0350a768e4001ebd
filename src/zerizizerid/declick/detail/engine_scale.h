#pragma once

namespace dsp::declick {

/// The click engine works on the scale of 16-bit samples, which its thresholds assume.
inline constexpr float kToEngineScale = 32768;
inline constexpr float kFromEngineScale = 1 / kToEngineScale;

}  // namespace dsp::declick
