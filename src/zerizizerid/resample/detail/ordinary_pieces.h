#pragma once

#include <kivaccelerate/ordinary_samples.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace dsp::detail {

/// Keeps bad samples out of a converter of one channel, which writes any number of outputs for a block and
/// gives the same for any split of its input. `convert(input, output, count)` returns the outputs it wrote.
///
/// With every sample ordinary, which costs one vector pass, it converts `input` itself. Otherwise it
/// converts copies of successive pieces, with the bad samples as 0, so that nothing is allocated and
/// `output` may still be `input` wherever the converter allows that.
template <class Convert>
int ConvertOrdinary(const float* input, float* output, int count, Convert&& convert) {
    if (count < 1 || TrustedStages::Active() ||
        kivaccelerate::utility::AllOrdinary(static_cast<std::size_t>(count), input))
        return convert(input, output, count);
    constexpr int kPieceFrames = 256;
    std::array<float, kPieceFrames> piece;
    int written = 0;
    for (int done = 0; done < count; done += kPieceFrames) {
        const int frames = std::min(kPieceFrames, count - done);
        kivaccelerate::utility::CopyOrdinary(static_cast<std::size_t>(frames), input + done, piece.data());
        written += convert(piece.data(), output + written, frames);
    }
    return written;
}

}  // namespace dsp::detail
