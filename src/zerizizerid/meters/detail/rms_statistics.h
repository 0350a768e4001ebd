#pragma once

#include <zerizizerid/meters/stat_data.h>

#include <cstddef>
#include <vector>

namespace dsp::detail {

/// The statistics of a sliding RMS window, on the plain and the weighted signal. It accumulates into the
/// record that each call is given, which must always be the same one and start out cleared.
class RmsStatistics {
public:
    /// One sample, scaled by kFullScale.
    struct Input {
        double plain;     ///< Less the DC correction.
        double weighted;  ///< Through the weighting filter.
        bool isZero;      ///< Before either of those.
    };

    RmsStatistics(int windowLength, int sampleRate, bool squareWaveReference);

    long long SampleCount() const { return sampleCount_; }

    /// Makes the next sample that finds the window full evaluate it.
    void StartBlock(StatData& results);

    /// Needs a window of at least one sample.
    void Add(const Input& sample, StatData& results);

    /// Derives the summary figures. If the window has yet to be evaluated, what it holds so far stands in for
    /// one evaluation until the next block or finalisation.
    void Finalize(StatData& results);

private:
    struct Energies {
        double plain = 0;
        double weighted = 0;
    };

    double LevelDb(double energy, long long samples) const;
    double RecordLevel(long long samples, StatData& results);
    void EvaluateWindow(bool atZeroSample, StatData& results);
    void EvaluatePartialWindow(StatData& results);
    void WithdrawPartialWindow(StatData& results);
    void SummarizeHistograms(StatData& results) const;

    double referenceDb_;
    long long evaluationStep_;
    long long countdown_ = 0;

    std::vector<Energies> ring_;
    std::size_t ringIndex_ = 0;
    Energies windowSum_;
    double totalEnergy_ = 0;
    long long sampleCount_ = 0;

    long long evaluations_ = 0;
    bool showsPartialWindow_ = false;
    StatData::Histogram weightedHistogram_{};
};

}  // namespace dsp::detail
