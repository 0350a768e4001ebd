#pragma once

#include <zerizizerid/stretch/dezido/detail/position_map.h>

#include <cstdint>
#include <map>

namespace dsp::stretch::dezido {

/// A change of ratio that waits for its input position.
struct RatioEvent {
    enum class Kind : std::uint32_t { kStretch = 0, kPitch = 1 };

    Kind kind = Kind::kStretch;
    double value = 1;
};

/// Keeps the vocoder's ratios, and the map from input to output that stays continuous while they change.
class RatioTimeline {
public:
    /// Anchors the map at 0, and forgets all events and pitch changes.
    void Init(double stretchRatio, double pitchRatio);

    /// These turn the map around `outputPos` and return true, unless its slope would hardly change.
    bool SetStretchRatio(double stretch, std::int64_t outputPos);
    bool SetPitchRatio(double pitch, std::int64_t outputPos);
    bool SetTimeRatio(double ratio, std::int64_t outputPos);

    void AddEvent(std::uint64_t inputPosition, RatioEvent event) { events_.emplace(inputPosition, event); }

    /// Of the earliest event that is still waiting; all ones if there is none.
    std::uint64_t GetNextEventPosition() const {
        return events_.empty() ? UINT64_MAX : events_.begin()->first;
    }

    /// Turns the map around the earliest event and returns true, if `inputPos` (not negative) has reached it.
    /// A new pitch is recorded for `outputPos`.
    bool ApplyDueEvent(std::int64_t inputPos, std::int64_t outputPos);

    double GetStretchRatio() const { return stretchRatio_; }
    double GetPitchRatio() const { return pitchRatio_; }
    const PositionMap& GetMap() const { return map_; }
    std::map<std::uint64_t, double>& PitchChanges() { return pitchChanges_; }

private:
    double stretchRatio_ = 1;
    double pitchRatio_ = 1;
    PositionMap map_;
    std::multimap<std::uint64_t, RatioEvent> events_;
    std::map<std::uint64_t, double> pitchChanges_;
};

}  // namespace dsp::stretch::dezido
