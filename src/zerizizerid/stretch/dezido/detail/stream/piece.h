#pragma once

/// @file
/// The input and output of one step of a stream.

#include <optional>

namespace dsp::stretch::dezido {

/// The most input that a stream takes in one step. All its buffers are sized for this.
inline constexpr unsigned kPieceFrames = 1024;

/// The largest stretch factor, and the largest product of it and the pitch ratio.
inline constexpr int kMaxStretch = 8;
inline constexpr int kMaxTotalRatio = 64;

struct InputRegion {
    const float* const* channels;
    unsigned offset;
    unsigned frames;

    /// Where the stream ends, counted from `offset`.
    std::optional<unsigned> end = {};
};

struct OutputRegion {
    /// Null in an analysis pass.
    float* const* channels;
    unsigned offset;
    unsigned room;

    /// Whether output that does not fit waits for the next piece. If not, the piece fails.
    bool mayDefer = false;

    OutputRegion After(unsigned frames) const { return {channels, offset + frames, room - frames, mayDefer}; }
};

}  // namespace dsp::stretch::dezido
