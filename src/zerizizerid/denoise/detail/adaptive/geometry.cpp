#include <zerizizerid/denoise/detail/adaptive/geometry.h>

namespace dsp::denoise {
namespace {

int OverlapFor(int size, bool linearPhase) {
    if (size >= 16384) return 20;
    if (size >= 8192) return 16;
    if (size >= 4096) return 8;
    return linearPhase && size <= 512 ? 2 : 4;
}

}  // namespace

AdaptiveGeometry::AdaptiveGeometry(int size, bool isLinearPhase)
    : fftSize(size),
      linearPhase(isLinearPhase),
      overlap(OverlapFor(size, isLinearPhase)),
      analysisLength(isLinearPhase ? size / 2 : size),
      hop(analysisLength / overlap) {
    if (linearPhase) {
        lookAhead = (size <= 2048 ? 3 : 2) * hop;
        // The hop that the first frame filters starts about half a hop into the stream, and what comes
        // before it is never heard. The output stays silent for the look-ahead, wherever the stream starts.
        startPosition = hop + (size / 2 - hop / 2 - size / (overlap / 2) / 2);
        outputDelay = lookAhead + startPosition;
        latency = lookAhead + size / 2 + hop / 2;
    } else {
        startPosition = size / 2;
        outputDelay = size - size / 4;
        latency = outputDelay + hop;
    }
}

}  // namespace dsp::denoise
