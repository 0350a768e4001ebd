#pragma once

#include <kivcore/export.h>
#include <zerizizerid/framework/dsp_analyzer.h>
#include <zerizizerid/silence/detail/level_detector.h>
#include <zerizizerid/silence/detail/segmenter.h>
#include <zerizizerid/silence/silence_param.h>

namespace dsp::nosilence {

/// Lists the silent gaps of a selection or, with `reportSound`, its sounds.
///
/// A sound begins 7 ms before some channel rises above the sound threshold and stays there for 7 ms. It ends
/// when no channel is above either threshold. A selection without any sound has no gaps either. A NaN, an
/// infinity or a sample beyond 2^20 in magnitude counts as 0.
///
/// Call SetSelection(), Start(), Analyze() until IsCompleted(), and Done(); then read `found` through
/// GetParam(). The starting level comes from the first 36 frames, so a first block shorter than that can
/// change the result. Analyze() allocates only to record a sound. One thread at a time.
class ZERIZIZERID_API FindSilence : public DSPAnalyzer {
public:
    /// Takes the format and the settings from a copy of `p`, without its `found` regions.
    explicit FindSilence(const SilenceParam* p);
    FindSilence(const FindSilence& other);
    FindSilence& operator=(const FindSilence& other);
    ~FindSilence() override;

    const SilenceParam* GetParam() const { return &record_; }

    bool SetSelection(long long start, long long length) override;
    int GetLatency() const override { return 0; }
    int GetDesiredBlockSize() const override { return 8192; }
    bool IsCompleted() const override { return analyzed_ >= selectionLength_; }
    float GetProgress() const override;

    /// Forgets what an earlier run found.
    void Start(float* result) override;

    /// Reads no more channels than the record has, and returns `frames`.
    long long Analyze(float** buffers, int channels, int frames) override;

    /// Gives every channel the same list: in order, inside the selection, in absolute sample positions.
    void Done() override;

private:
    void Prime(std::span<float* const> channels, int frames);
    void AnalyzeChunk(std::span<float* const> channels, int first, std::size_t frames);

    SilenceParam record_;
    LevelDetector detector_;
    Segmenter segmenter_;
    long long selectionStart_ = 0;
    long long selectionLength_ = 0;
    long long analyzed_ = 0;
};

}  // namespace dsp::nosilence
