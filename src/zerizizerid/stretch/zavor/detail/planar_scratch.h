/*
 * Wraps an engine call for callers whose samples are not planar float. Process sizes the buffers,
 * loads the input, runs the engine over them and stores the result, in that order, with the same
 * buffers serving as input and output.
 */
#pragma once

#include <zerizizerid/stretch/zavor/detail/sound.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp::stretch::zavor {

/// Lets the planar float path serve the other sample formats.
class PlanarScratch {
public:
    PlanarScratch(unsigned channels, std::size_t frames);
    // pointers_ point into buffers_, so a copy would go on using the buffers of the original.
    PlanarScratch(const PlanarScratch&) = delete;
    PlanarScratch& operator=(const PlanarScratch&) = delete;

    /// Converts `in`, has `engine` process it in place and converts the result. Grows if it must.
    template <class Input, class Output>
    void Process(ZavorEngine& engine, unsigned outFrames, Input in, Output out, unsigned inFrames,
                 unsigned outOffset) {
        // The buffers hold the input first and the output afterwards, so they need room for the
        // longer.
        Reserve(std::max(inFrames, outFrames));
        // A count of 0 leaves `in` untouched; `out` is treated likewise below.
        if (inFrames > 0) Load(in, inFrames);
        engine.ProcessPlanar(outFrames, pointers_.data(), pointers_.data(), inFrames, 0);
        if (outFrames > 0) Store(out, outOffset, outFrames);
    }

private:
    void Reserve(std::size_t frames);
    void Load(const float* interleaved, std::size_t frames);
    void Load(const std::int16_t* interleaved, std::size_t frames);
    void Load(const std::int16_t* const* planar, std::size_t frames);
    void Store(float* interleaved, std::size_t offset, std::size_t frames) const;
    void Store(std::int16_t* interleaved, std::size_t offset, std::size_t frames) const;
    void Store(std::int16_t* const* planar, std::size_t offset, std::size_t frames) const;

    std::vector<std::vector<float>> buffers_;
    std::vector<float*> pointers_;
};

}  // namespace dsp::stretch::zavor
