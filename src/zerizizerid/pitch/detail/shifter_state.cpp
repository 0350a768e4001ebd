/*
 * Turns the pitch shifter's parameters into whole frame counts, then works out from that layout
 * how much latency covers the input the steps wait for. Both results are bounded so that they fit
 * a ring of kShifterRingFrames.
 */
#include <zerizizerid/pitch/detail/shifter_state.h>

#include <zerizizerid/utils/rounding.h>

#include <cmath>

namespace dsp::pitch {

SegmentLayout CalculateParameters(const ShifterParameters& parameters, int sampleRate) {
    // Any longer, and a ring could be too full to take a segment yet too empty to give one.
    constexpr int kLongestSegment = 32700;
    constexpr int kTapsPerQuality = 16;

    SegmentLayout layout;
    const float quality = parameters[Stretch::kQuality];
    layout.quality = quality < 0.5f ? 0 : quality < 1.5f ? 1 : 2;
    layout.taps = kTapsPerQuality * layout.quality;

    const float segment = static_cast<float>(sampleRate) / parameters[Stretch::kSegmentRateHz];
    layout.segment = std::clamp(RoundHalfUp(static_cast<double>(segment)), 1, kLongestSegment);

    const float overlapFraction = parameters[Stretch::kOverlapPercent] / 100;
    const int overlap =
        RoundHalfUp(static_cast<double>(static_cast<float>(layout.segment) * overlapFraction));
    layout.crossfade = overlap / 2;
    // At 48000 Hz with 20 segments a second and 10 percent overlap, the segment is 2400, the
    // overlap 240, the crossfade 120 and, at quality 0, the threshold 5280.
    layout.threshold = 2 * (layout.segment + layout.taps + overlap);
    layout.advance = (layout.segment - layout.crossfade) / static_cast<double>(parameters[Stretch::kRatio]);
    return layout;
}

int LatencyFor(const SegmentLayout& layout, int sampleRate) {
    constexpr float kHighestRatio = 2;
    constexpr float kShortestSeconds = 0.65536f;

    const auto segment = static_cast<float>(layout.segment);
    // With the overlap at 50 percent or less, the crossfade stays shorter than the segment, so the
    // hop is above 0 and can be divided by.
    const auto hop = static_cast<float>(layout.segment - layout.crossfade);
    const auto resamplingInput = static_cast<float>(layout.ResamplingInput(kHighestRatio));
    const auto primingInput = static_cast<float>(layout.StretchInput(kHighestRatio, true));

    const float stretchingFirst = primingInput + 3 * segment * std::floor(resamplingInput / hop);
    const float resamplingFirst = resamplingInput * std::ceil(primingInput / segment);
    const float shortest = kShortestSeconds * static_cast<float>(sampleRate) + 1;
    // A segment of 2400 and a crossfade of 120 at 48000 Hz give 27600, 29580 and about 31458, so
    // the shortest time decides. The cap matters because a channel commits the latency to its
    // output ring.
    return std::min(SaturatingCast(std::max({stretchingFirst, resamplingFirst, shortest})),
                    kShifterRingFrames);
}

}  // namespace dsp::pitch
