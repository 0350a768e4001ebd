#pragma once

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>
#include <zerizizerid/stretch/dezido/detail/stream/processing_info.h>

namespace dsp::stretch::dezido {

/// The lengths, in samples, that a time-domain stream derives from its format.
struct SegmentGeometry {
    explicit SegmentGeometry(const StreamFormat& format)
        : channels(format.channels),
          sampleRate(static_cast<float>(format.sampleRate)),
          useAnalysisPath(!format.lowLatency),
          segmentLength(RoundToInt32(static_cast<float>(1.5 * format.segmentMs * 0.001 * sampleRate))),
          analysisLength(RoundToInt32(static_cast<float>(0.1 * sampleRate)) & ~7) {}

    int ShortestPeriod() const { return segmentLength / (useAnalysisPath ? 4 : 40); }
    int LongestPeriod() const { return segmentLength / 2; }
    int ShortestWindow() const { return analysisLength / (useAnalysisPath ? 10 : 100); }

    /// The size of a ring for what a piece and some analysis lengths become at the largest ratio.
    int StretchedRingSize(int analysisLengths) const {
        return (static_cast<int>(kPieceFrames) + analysisLengths * analysisLength) * kMaxTotalRatio;
    }

    int channels;
    float sampleRate;

    /// Whether transients are looked for, behind a look-ahead.
    bool useAnalysisPath;

    /// Two of the longest periods.
    int segmentLength;

    /// The longest window: 100 ms, as a multiple of 8.
    int analysisLength;
};

}  // namespace dsp::stretch::dezido
