/*
 * Keeps a straight line from input to output positions, whose slope is the product of the stretch
 * and pitch ratios, and turns it around a point it already passes through when that slope changes:
 * a setter's output position, or a queued event's input position.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/ratio_timeline.h>

#include <cassert>
#include <cmath>

namespace dsp::stretch::dezido {
namespace {

constexpr double kSmallestRatioChange = 1e-6;

}  // namespace

void RatioTimeline::Init(double stretchRatio, double pitchRatio) {
    stretchRatio_ = stretchRatio;
    pitchRatio_ = pitchRatio;
    map_ = {.timeRatio = stretchRatio * pitchRatio};
    events_.clear();
    pitchChanges_.clear();
}

bool RatioTimeline::SetStretchRatio(double stretch, std::int64_t outputPos) {
    stretchRatio_ = stretch;
    return SetTimeRatio(stretchRatio_ * pitchRatio_, outputPos);
}

bool RatioTimeline::SetPitchRatio(double pitch, std::int64_t outputPos) {
    pitchRatio_ = pitch;
    return SetTimeRatio(stretchRatio_ * pitchRatio_, outputPos);
}

bool RatioTimeline::SetTimeRatio(double ratio, std::int64_t outputPos) {
    assert(ratio > 0);
    if (std::abs(map_.timeRatio - ratio) < kSmallestRatioChange) return false;
    const auto anchor = static_cast<double>(outputPos);
    // The old map is read before it is replaced, so the pivot lies on both lines: from anchor 0 at
    // ratio 2, output 1000 means input 500, and turning to ratio 4 there leaves that pair as it
    // was.
    map_ = {.anchorInputPos = map_.OutputToInput(anchor), .anchorOutputPos = anchor, .timeRatio = ratio};
    return true;
}

bool RatioTimeline::ApplyDueEvent(std::int64_t inputPos, std::int64_t outputPos) {
    assert(inputPos >= 0);
    if (events_.empty()) return false;
    const auto [position, event] = *events_.begin();
    if (static_cast<std::uint64_t>(inputPos) < position) return false;

    if (event.kind == RatioEvent::Kind::kStretch) {
        stretchRatio_ = event.value;
    } else {
        pitchChanges_[static_cast<std::uint64_t>(outputPos)] = event.value;
        pitchRatio_ = event.value;
    }
    const auto anchor = static_cast<double>(position);
    // The pivot is the event's own position, not `inputPos`, so a frame that arrives late does not
    // shift the change.
    map_ = {.anchorInputPos = anchor,
            .anchorOutputPos = map_.InputToOutput(anchor),
            .timeRatio = stretchRatio_ * pitchRatio_};
    events_.erase(events_.begin());
    return true;
}

}  // namespace dsp::stretch::dezido
