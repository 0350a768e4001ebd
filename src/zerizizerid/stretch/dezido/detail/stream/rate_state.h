#pragma once

#include <zerizizerid/stretch/dezido/detail/position_map.h>
#include <zerizizerid/stretch/dezido/detail/stream/piece.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

namespace dsp::stretch::dezido {

struct TimelineEvent {
    enum class Kind : std::uint32_t { kStretch = 0, kPitch = 1 };

    Kind kind;
    double value;  ///< A stretch factor or a pitch ratio.
};

/// The changes that a host has asked for at once.
struct PendingChanges {
    std::optional<double> stretch;
    std::optional<double> pitch;  ///< In semitones.
};

/// Where a stream's input lands in its output, the changes that are still to come, and where it ends.
/// Positions are frames from the start of the stream. Only AddEvent() allocates.
class RateState {
public:
    struct Entry {
        std::uint64_t position;
        TimelineEvent event;
    };

    double GetStretch() const { return map_.timeRatio; }
    double InputAt(std::int64_t outputPosition) const;

    /// Goes on at a new stretch from an input position, or from the end if that comes first: also when the
    /// end becomes known only later.
    void ChangeStretchAt(double inputPosition, double stretch);

    PendingChanges& Pending() { return pending_; }

    /// Hands the pending changes over, unless the last ones were taken less than 32 frames before.
    PendingChanges TakePending(std::int64_t inputPosition);

    /// Drops a pending stretch, which counts as a change at that position.
    void CancelPendingStretch(std::int64_t inputPosition);

    /// Returns false, and drops the event, if it lies at or beyond a known end.
    bool AddEvent(std::uint64_t position, TimelineEvent event);

    /// Removes the first event, if it lies before `position`.
    std::optional<Entry> TakeEventBefore(std::uint64_t position);

    /// The stretch that the events up to and including `position` lead to.
    double StretchAt(std::int64_t position) const;

    /// Counts a piece as received, and notes the end of the stream if the piece is the first to carry one.
    void Receive(const InputRegion& piece);

    std::int64_t GetReceived() const { return received_; }
    std::optional<std::int64_t> GetInputEnd() const { return end_; }

    /// The length of the output, with all events counted in; beyond any stream until the end is known.
    std::int64_t GetOutputEnd() const;

private:
    /// A change beyond the input received can still turn out to lie beyond the end. For such changes the
    /// state keeps the maps that they replaced, oldest first, up to this many. Past that, the second oldest
    /// goes, and an end that falls where it was in force takes the oldest instead.
    static constexpr std::size_t kMostChangesAhead = 16;

    void SettleOnEnd();

    /// Where the change that replaced a kept map lies.
    double AnchorAfter(std::size_t replaced) const;

    PositionMap map_;
    std::array<PositionMap, kMostChangesAhead> replaced_{};
    std::size_t replacedCount_ = 0;
    PendingChanges pending_;
    std::int64_t lastChangePosition_ = 0;
    std::multimap<std::uint64_t, TimelineEvent> timeline_;
    std::int64_t received_ = 0;
    std::optional<std::int64_t> end_;
};

}  // namespace dsp::stretch::dezido
