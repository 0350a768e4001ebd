#pragma once

#include <zerizizerid/stretch/dezido/transient_marker.h>

#include <algorithm>
#include <span>

namespace dsp::stretch::dezido {

inline constexpr TransientMarker kEndMark{TransientMarker::kEndPosition, TransientMarker::kEndStrength, 0};

/// A host's array of markers during one call, in which the records of successive pieces follow each other.
class MarkerList {
public:
    /// Empties the list, which may be null.
    MarkerList(TransientMarker* records, unsigned count) : free_(records, records ? count : 0) {
        std::ranges::fill(free_, TransientMarker{});
        if (!free_.empty()) free_.front() = kEndMark;
    }

    /// From the end mark on; empty once records have displaced that.
    std::span<TransientMarker> FreeRecords() {
        while (!free_.empty() && !free_.front().IsEndMark()) free_ = free_.subspan(1);
        return free_;
    }

private:
    std::span<TransientMarker> free_;
};

}  // namespace dsp::stretch::dezido
