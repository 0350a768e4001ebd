#pragma once

#include <zerizizerid/stretch/dezido/detail/onset/bark_spectrum.h>
#include <zerizizerid/stretch/dezido/transient_marker.h>

#include <span>

namespace dsp::stretch::dezido {

/// Carries a stream's onsets to the host as markers, and back.
class MarkerExchange {
public:
    /// Enters the markers before the first end mark that name a possible frame, and returns their number.
    unsigned Load(std::span<const TransientMarker> markers, BarkSpectrum& onsets);

    /// Whether the host has given the onsets, even none, so that the stream must not look for its own.
    bool IsExternal() const { return externalMarkers_; }

    /// Writes the onsets that have become known since the last call with room, then an end mark. What does
    /// not fit is lost.
    void Report(const BarkSpectrum& onsets, std::span<TransientMarker> room);

private:
    bool externalMarkers_ = false;
    std::int64_t markerHop_ = 0;
};

}  // namespace dsp::stretch::dezido
