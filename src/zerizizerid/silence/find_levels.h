#pragma once

#include <kivcore/export.h>
#include <zerizizerid/framework/dsp_analyzer.h>
#include <zerizizerid/silence/detail/level_detector.h>
#include <zerizizerid/silence/detail/level_histogram.h>
#include <zerizizerid/silence/silence_param.h>

namespace dsp::nosilence {

/// Proposes the two thresholds of FindSilence from a histogram of the selection's levels.
///
/// The sound threshold is the valley above the noise floor's peak, and the silence threshold lies 40 % of
/// the way back to that peak. Without a valley, as in digital silence, the sound threshold is 0 dB.
/// A NaN, an infinity or a sample beyond 2^20 in magnitude counts as 0.
///
/// Call SetSelection(), Start(), Analyze() until IsCompleted(), and Done(); then read GetParam(). The
/// starting level comes from the first 36 frames, so a first block shorter than that changes the result
/// slightly. Only construction, copying and Start() allocate. One thread at a time.
class ZERIZIZERID_API FindLevels : public DSPAnalyzer {
public:
    /// Takes the format from a copy of `p`, without its `found` regions.
    explicit FindLevels(const SilenceParam* p);
    FindLevels(const FindLevels& other);
    FindLevels& operator=(const FindLevels& other);
    ~FindLevels() override;

    const SilenceParam* GetParam() const { return &record_; }

    bool SetSelection(long long start, long long length) override;
    int GetLatency() const override { return 0; }
    int GetDesiredBlockSize() const override { return 8192; }
    bool IsCompleted() const override { return analyzed_ >= selectionLength_; }
    float GetProgress() const override;
    void Start(float* result) override;

    /// Reads no more channels than the record has, and returns `frames`.
    long long Analyze(float** buffers, int channels, int frames) override;

    /// Writes both thresholds into the record, in whole tenths of a decibel.
    void Done() override;

private:
    void AnalyzeChannel(int channel, std::span<const float> samples);

    SilenceParam record_;
    LevelHistogram histogram_;
    LevelDetector detector_;
    long long selectionLength_ = 0;
    long long analyzed_ = 0;
};

}  // namespace dsp::nosilence
