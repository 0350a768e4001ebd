#pragma once

#include <zerizizerid/stretch/dezido/detail/onset/bark_spectrum.h>
#include <zerizizerid/stretch/dezido/detail/pitch/pitch.h>
#include <zerizizerid/stretch/dezido/detail/time_domain/segment_geometry.h>
#include <zerizizerid/stretch/dezido/detail/time_domain/splicer.h>

namespace dsp::stretch::dezido {

/// Lengthens or shortens a signal at its own pitch, by repeating and dropping whole periods. Just before a
/// transient it makes up the whole difference in one splice, so that the transient sounds once and on time.
/// Where less than 5 ms is owed at a transient it makes no splice, and a period repeated after the transient
/// can carry it again: when lengthening, some clicks then sound twice, a period apart (seen at stretches of
/// 1.1 to 1.7).
///
/// Append() a piece, then call RunSegment() while HasSegment(). Only the constructor allocates.
class SegmentScheduler {
public:
    explicit SegmentScheduler(const SegmentGeometry& geometry);

    void Append(const InputRegion& piece);

    /// Whether enough input has come in for the next segment.
    bool HasSegment() const { return analysisPosition_ < inputPosition_ - analysisDelay_; }

    /// Moves on by about a period. `totalRatio` is the length wanted over that of the input. `onsets` is null
    /// for a stream that does not look for any.
    void RunSegment(double totalRatio, const BarkSpectrum* onsets);

    /// Adds to the samples by which the stretched signal has fallen short; later segments make them up.
    void Owe(double samples) { drift_ += samples / geometry_.sampleRate; }

    /// The length of the stretched signal if nothing were owed.
    double GetIdealLength() const {
        return static_cast<double>(synthesisPosition_) + geometry_.sampleRate * drift_;
    }

    /// The input received, and where the next segment starts in the input and in the stretched signal.
    std::int64_t GetInputPosition() const { return inputPosition_; }
    std::int64_t GetAnalysisPosition() const { return analysisPosition_; }
    std::int64_t GetSynthesisPosition() const { return synthesisPosition_; }

    /// The ring of the stretched signal, and the start of its newest segment.
    const DataTail& GetSynthesis() const { return synthesis_; }
    std::int64_t GetSynthesisEnd() const { return previousSynthesisPosition_; }

private:
    struct Period {
        std::int64_t length;
        float seconds;
        unsigned shape;
    };

    Period AnalyzePeriod(double totalRatio);
    bool SpliceTransient(const BarkSpectrum& onsets, std::int64_t period, double totalRatio);
    void InsertBeforeTransient(std::int64_t inserted, std::int64_t period, double totalRatio);
    void RemoveBeforeTransient(std::int64_t removed, std::int64_t period, double totalRatio);
    void PassTransient(std::int64_t correction, std::int64_t advance, double totalRatio);
    void SpliceOrSkipPeriod(const Period& period, double totalRatio);
    void RepeatPeriod(const Period& period, double totalRatio);
    void Write(const Splice& splice);

    SegmentGeometry geometry_;
    Pitch pitchAnalyser_;
    Splicer splicer_;
    DataTail inputRing_;
    DataTail synthesis_;
    std::int64_t analysisDelay_ = 0;

    std::int64_t inputPosition_ = 0;
    std::int64_t analysisPosition_ = 0;
    std::int64_t synthesisPosition_ = 0;
    std::int64_t previousSynthesisPosition_ = 0;

    double drift_ = 0;  ///< The seconds owed; negative if the stretched signal is too long.
    bool skipNext_ = false;
    bool transientPending_ = false;
    std::int64_t lastTransient_ = BarkSpectrum::kNoOnset;
};

}  // namespace dsp::stretch::dezido
