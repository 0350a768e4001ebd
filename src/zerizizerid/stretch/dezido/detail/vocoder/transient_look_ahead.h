#pragma once

#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/stretch/dezido/detail/transient/micro_transience.h>
#include <zerizizerid/stretch/dezido/detail/transient/transience.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/band_input.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>
#include <zerizizerid/utils/detail/running_max.h>

#include <cstdint>
#include <span>
#include <vector>

namespace dsp::stretch::dezido {

/// Runs the two transient detectors a little ahead of the frame's centre.
///
/// They walk the input in consecutive hops whatever the frames do: they catch up after a jump forward, and
/// keep their results after a jump back. Only Init() allocates.
class TransientLookAhead {
public:
    void Init(const FrameGeometry& geometry);

    /// Clears the micro-transient detector and its results, but keeps its place.
    void ResetMicroTransients();

    /// Moves both detectors on for a frame at `inputPos`. Unless `enabled`, they skip the input on the way.
    void Advance(const BandSignals& input, std::int64_t inputPos, bool enabled);

    /// For each band of MicroTransience, its mean score over the hops that the frame added.
    std::span<const float> GetMicroTransients(int channel) const { return microMean_.GetChannel(channel); }

    /// For each bin, the largest recent score of Transience. The detector runs 0.15 half frames ahead of the
    /// frame's centre, holds the largest of its scores over the last 0.3 half frames and releases in 1 ms: a
    /// click counts in full in the frames centred up to about 0.15 half frames from it, before or after, and
    /// in none 0.3 half frames away.
    std::span<const float> GetBinTransience() const { return binTransience_; }

private:
    void InitBandDetector(const FrameGeometry& geometry);
    void AnalyzeMicroTransients(const BandSignals& input, std::int64_t inputPos, bool enabled);
    void AnalyzeBandTransients(const BandSignals& input, std::int64_t inputPos, bool enabled);
    const float* const* ReadHop(const BandSignals& input, std::int64_t position, unsigned hop);

    int halfFrameSize_ = 0;
    DataTail hopScratch_;
    std::vector<const float*> hopInput_;

    MicroTransience microTransience_;
    std::int64_t microPos_ = 0;
    DataTail microScores_;
    DataTail microMean_;

    utility::Transience transience_;
    std::int64_t bandPos_ = 0;
    std::vector<float> bandScores_;
    std::vector<RunningMax<float>> bandMaxTrackers_;
    BinValues binTransience_;
};

}  // namespace dsp::stretch::dezido
