#pragma once

#include <algorithm>

namespace dsp::denoise {

/// The arguments of OverlapSave::Init() that a record's `fftSize` and `overlap` stand for.
struct FrameScheme {
    /// An overlap below 2 counts as 2.
    constexpr FrameScheme(int fftSize, int overlap) {
        const long long divisor = std::max(overlap, 2);
        prefill = static_cast<int>((divisor - 1) * fftSize / divisor / 2);
        hop = static_cast<int>(fftSize / divisor);
    }

    int prefill = 0;
    int hop = 0;
};

}  // namespace dsp::denoise
