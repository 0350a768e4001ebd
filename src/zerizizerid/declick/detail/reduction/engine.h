#pragma once

/// @file
/// Cuts an interleaved stream into the frames that the suppressor takes, and hands each back one frame
/// later. Every function accepts a null engine, and then does nothing or returns 0 or false.

#include <zerizizerid/declick/detail/reduction/click_suppressor.h>

#include <memory>

namespace dsp::clickreduction {

struct Engine {
    float sampleRate = 0;
    unsigned channels = 0;
    unsigned frameSize = 0;
    DataTail inputStaging;
    DataTail outputStaging;
    unsigned position = 0;
    std::unique_ptr<ClickSuppressor> suppressor;
};

/// Returns false, with `*out` null, for no channels, a rate of 0 or a lack of memory.
bool CreateEngine(Engine** out, float sampleRate, unsigned channels);
void DestroyEngine(Engine* engine);
void ResetEngine(Engine* engine);

/// In frames.
unsigned GetEngineDelay(const Engine* engine);

void ProcessEngine(Engine* engine, unsigned frames, float* interleaved);

/// A new rate starts afresh. Returns false for a rate of 0, and for a lack of memory, which leaves the
/// engine idle.
bool SetEngineSampleRate(Engine* engine, float sampleRate);

}  // namespace dsp::clickreduction
