#pragma once

#include <support/blocks.h>

#include <gtest/gtest.h>

namespace dsp::test {

/// All that a streaming converter outputs for `input`. Each block gets just the room the converter asks for.
template <class Converter>
Samples StreamThrough(Converter& converter, SampleSpan input, const BlockSizes& sizes) {
    Samples output;
    sizes.ForEach(input.size(), [&](std::size_t first, int frames) {
        Samples block(converter.GetOutputBufferSize(frames));
        const int written = converter.Process(&input[first], block.data(), frames);
        ASSERT_LE(written, std::ssize(block));
        output.insert(output.end(), block.begin(), block.begin() + written);
    });
    return output;
}

}  // namespace dsp::test
