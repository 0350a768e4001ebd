#pragma once

#include <zerizizerid/framework/data_tail.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace dsp::stretch::dezido {

/// One segment of the input, and its place in the stretched signal. Positions count from the start of the
/// stream, and wrap in their rings.
struct Splice {
    enum class Fade {
        kToMiddle,  ///< The cross-fade ends halfway through the segment.
        kAtStart,   ///< It begins with the segment, all of which is kept.
    };

    std::int64_t source;
    std::int64_t destination;
    std::int64_t length;
    unsigned shape;
    Fade fade = Fade::kToMiddle;
};

/// Cross-fades segments from one ring into another. Only the constructor allocates.
class Splicer {
public:
    /// The shapes run from nearly constant power, for unrelated signals, to nearly constant amplitude. The
    /// plain one joins a signal to itself without a trace.
    static constexpr unsigned kWindowShapes = 4;
    static constexpr unsigned kPlainShape = kWindowShapes;

    /// A fade takes half a window. Each splice leaves at least `segmentLength` samples from the start of its
    /// fade, into which the next one fades.
    Splicer(int shortestWindow, int longestWindow, int segmentLength);

    void SpliceSegment(const DataTail& input, DataTail& synthesis, const Splice& splice) const;

private:
    static constexpr int kWindowSizes = 32;
    using Windows = std::array<std::vector<float>, kWindowSizes>;

    std::span<const float> LongestWindowWithin(std::int64_t length, unsigned shape) const;

    int segmentLength_;
    std::array<Windows, kWindowShapes + 1> windows_;
};

}  // namespace dsp::stretch::dezido
