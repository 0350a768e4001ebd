#pragma once

#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>

namespace dsp::stretch::dezido {

/// One guess at the fundamental of a frame.
struct PitchCandidate {
    static PitchCandidate At(float hz, float confidence) {
        return {hz, static_cast<float>(HzToMel(hz)), confidence};
    }

    float frequency = 0;   ///< In Hz.
    float mel = 0;         ///< HzToMel() of the frequency.
    float confidence = 0;  ///< From 0 to 1.
};

}  // namespace dsp::stretch::dezido
