/*
 * Translates between the host's markers, which have a sample position and a strength up to 1, and
 * the onset analyser's strengths, which are kept by frame. Load() writes into the analyser, and
 * Report() reads from it, resuming at markerHop_.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder_front/marker_exchange.h>

#include <zerizizerid/stretch/dezido/detail/stream/marker_list.h>

#include <utility>

namespace dsp::stretch::dezido {
namespace {

// The two factors must stay inverse: a marker of 0.5 is an onset of 5. Onsets above 10 are all
// reported as 1.
constexpr float kOnsetPerMarkerStrength = 10;
constexpr float kMarkerPerOnsetStrength = 0.1f;

/// The first frame is centred before the stream, where a marker cannot point.
TransientMarker MarkerFor(const BarkSpectrum& onsets, std::int64_t frame) {
    return {static_cast<std::uint64_t>(std::max<std::int64_t>(onsets.PositionOf(frame), 0)),
            ClampFloat(kMarkerPerOnsetStrength * onsets.GetOnsetStrengths()[frame], 0, 1), 0};
}

}  // namespace

unsigned MarkerExchange::Load(std::span<const TransientMarker> markers, BarkSpectrum& onsets) {
    externalMarkers_ = true;
    unsigned loaded = 0;
    for (const TransientMarker& marker : markers) {
        if (marker.IsEndMark()) break;
        const std::int64_t frame = onsets.NearestFrame(static_cast<std::int64_t>(marker.position));
        if (frame < 0 || !std::in_range<std::int32_t>(frame)) continue;
        if (onsets.SetOnsetStrength(frame, marker.strength * kOnsetPerMarkerStrength)) ++loaded;
    }
    return loaded;
}

void MarkerExchange::Report(const BarkSpectrum& onsets, std::span<TransientMarker> room) {
    // Returns before markerHop_ moves, so these onsets are still reported once there is room.
    if (room.empty()) return;
    const FrameList& strengths = onsets.GetOnsetStrengths();
    auto next = room.begin();
    // Goes on to the last frame even when the room is full. With room for four and six onsets,
    // four are written, without an end mark, and two are passed over.
    for (markerHop_ = std::max(markerHop_, strengths.First()); markerHop_ < strengths.End(); ++markerHop_)
        if (strengths[markerHop_] > 0 && next != room.end()) *next++ = MarkerFor(onsets, markerHop_);
    if (next != room.end()) *next = kEndMark;
}

}  // namespace dsp::stretch::dezido
