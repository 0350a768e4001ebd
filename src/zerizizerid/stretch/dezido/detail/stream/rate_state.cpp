#include <zerizizerid/stretch/dezido/detail/stream/rate_state.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <algorithm>
#include <utility>

namespace dsp::stretch::dezido {
namespace {

constexpr std::int64_t kFramesBetweenChanges = 32;
constexpr double kFarthestOutput = 1e15;

PositionMap BentAt(const PositionMap& map, double inputPosition, double stretch) {
    return {inputPosition, map.InputToOutput(inputPosition), stretch};
}

}  // namespace

double RateState::InputAt(std::int64_t outputPosition) const {
    return map_.OutputToInput(static_cast<double>(outputPosition));
}

void RateState::ChangeStretchAt(double inputPosition, double stretch) {
    if (end_) {
        inputPosition = std::min(inputPosition, static_cast<double>(*end_));
    } else if (inputPosition > static_cast<double>(received_)) {
        // The oldest map starts within the input received, so the end always finds one to go on from.
        if (replacedCount_ == replaced_.size()) {
            std::shift_left(replaced_.begin() + 1, replaced_.end(), 1);
            --replacedCount_;
        }
        replaced_[replacedCount_++] = map_;
    } else {
        replacedCount_ = 0;
    }
    map_ = BentAt(map_, inputPosition, stretch);
}

PendingChanges RateState::TakePending(std::int64_t inputPosition) {
    if (!pending_.stretch && !pending_.pitch) return {};
    if (inputPosition != 0 && inputPosition < lastChangePosition_ + kFramesBetweenChanges) return {};
    lastChangePosition_ = inputPosition;
    return std::exchange(pending_, {});
}

void RateState::CancelPendingStretch(std::int64_t inputPosition) {
    pending_.stretch.reset();
    lastChangePosition_ = inputPosition;
}

bool RateState::AddEvent(std::uint64_t position, TimelineEvent event) {
    if (end_ && std::cmp_greater_equal(position, *end_)) return false;
    timeline_.emplace(position, event);
    return true;
}

std::optional<RateState::Entry> RateState::TakeEventBefore(std::uint64_t position) {
    if (timeline_.empty() || timeline_.begin()->first >= position) return {};
    const Entry first{timeline_.begin()->first, timeline_.begin()->second};
    timeline_.erase(timeline_.begin());
    return first;
}

double RateState::StretchAt(std::int64_t position) const {
    double stretch = GetStretch();
    for (const auto& [at, event] : timeline_) {
        if (std::cmp_greater(at, position)) break;
        if (event.kind == TimelineEvent::Kind::kStretch) stretch = event.value;
    }
    return stretch;
}

void RateState::Receive(const InputRegion& piece) {
    if (piece.end && !end_) {
        end_ = received_ + *piece.end;
        timeline_.erase(timeline_.lower_bound(static_cast<std::uint64_t>(*end_)), timeline_.end());
        SettleOnEnd();
    }
    received_ += piece.frames;

    // A replaced map is needed for as long as the change that replaced it lies beyond the input.
    std::size_t passed = 0;
    while (passed < replacedCount_ && AnchorAfter(passed) <= static_cast<double>(received_)) ++passed;
    std::shift_left(replaced_.begin(), replaced_.begin() + static_cast<std::ptrdiff_t>(replacedCount_),
                    static_cast<std::ptrdiff_t>(passed));
    replacedCount_ -= passed;
}

double RateState::AnchorAfter(std::size_t replaced) const {
    return replaced + 1 < replacedCount_ ? replaced_[replaced + 1].anchorInputPos : map_.anchorInputPos;
}

/// The changes that lie beyond the end take effect from the end, on the map that was in force there.
void RateState::SettleOnEnd() {
    const auto end = static_cast<double>(*end_);
    const PositionMap* atEnd = &map_;
    for (std::size_t i = replacedCount_; i > 0 && atEnd->anchorInputPos > end; --i) atEnd = &replaced_[i - 1];
    if (atEnd != &map_) map_ = BentAt(*atEnd, end, map_.timeRatio);
    replacedCount_ = 0;
}

std::int64_t RateState::GetOutputEnd() const {
    if (!end_) return RoundPosition(kFarthestOutput);
    PositionMap map = map_;
    for (const auto& [at, event] : timeline_)
        if (event.kind == TimelineEvent::Kind::kStretch)
            map = BentAt(map, static_cast<double>(at), event.value);
    return RoundPosition(utility::Clamped(map.InputToOutput(static_cast<double>(*end_)), 0, kFarthestOutput));
}

}  // namespace dsp::stretch::dezido
