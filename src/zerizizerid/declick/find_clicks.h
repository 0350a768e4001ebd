#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <zerizizerid/declick/noclick.h>
#include <zerizizerid/framework/dsp_multi_pass_analyzer.h>

#include <memory>
#include <vector>

namespace dsp::declick {
struct ClipEngine;
}

namespace dsp::noclick {

/// Lists the clicks in a selection, for the host to choose from and hand to ReplaceClicks.
///
/// Call SetSelection() and Start(), then Analyze() with blocks of any size until IsCompleted(), which takes
/// 4096 frames beyond the selection. After Done(), read the found lists from GetParam().
///
/// A click is listed if it starts after the selection's first sample and ends within the selection. The
/// stretches examined overlap, so one click may be listed twice. Analyze() allocates only to grow the lists.
/// One thread at a time.
class ZERIZIZERID_API FindClicks : public DSPMultiPassAnalyzer {
public:
    /// Copies the record without its found regions. Its rate and channel count hold over any given later.
    explicit FindClicks(const NOCLICK* param);
    FindClicks(const FindClicks&) = delete;
    FindClicks& operator=(const FindClicks&) = delete;
    ~FindClicks() override;

    using DSPMultiPassAnalyzer::Analyze;
    using DSPMultiPassAnalyzer::GetLatency;

    /// 2048.
    int GetDesiredBlockSize() const override;

    /// Begins a new stream, but keeps what earlier ones found. `result` is not written.
    void Start(float* result) override;

    /// Sorts the found lists.
    void Done() override;

    const NOCLICK* GetParam() const { return &param_; }

protected:
    int GetLatency(int pass) const override;
    long long Analyze(int pass, float** buffers, int numChannels, int numFrames) override;

private:
    virtual void Detect(int offset, int length);
    void SlideWindows();

    NOCLICK param_;
    std::unique_ptr<declick::ClipEngine> engine_;
    std::vector<kivaccelerate::AlignedVector<float>> windows_;
    kivaccelerate::AlignedVector<float> scaled_;
    int filled_ = 0;
    long long windowStart_ = 0;  ///< Counted from the start of the selection.
};

}  // namespace dsp::noclick
