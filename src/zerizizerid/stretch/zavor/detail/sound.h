#pragma once

#include <zerizizerid/stretch/zavor/zavor_engine.h>
#include <zerizizerid/utils/detail/semitones.h>

#include <cmath>
#include <cstdint>

namespace dsp::stretch::zavor {

/// A position or a distance on the time line of the input or of the synthesis.
using Frames = std::int64_t;

/// What is fixed for one pass through a sound.
struct Sound {
    float sampleRate;
    unsigned channels;
    Frames length;
    SampleProperties properties;
};

/// How the sound is played. All but `rateRatio` may change between calls.
struct Settings {
    float rateRatio = 1;  ///< The sound's sample rate over that of the output.
    float stretch = 1;
    float pitchRatio = 1;
    bool formantPreserve = false;
    float formantShift = 0;

    /// How much the grains lengthen the sound; resampling takes the pitch ratio out again.
    float Product() const { return stretch * pitchRatio; }

    float FormantRatio() const { return dsp::detail::SemitonesToRatio(formantShift) / pitchRatio; }
};

}  // namespace dsp::stretch::zavor
