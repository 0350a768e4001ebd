#pragma once

#include <kivcore/export.h>
#include <zerizizerid/declip/noclipping.h>
#include <zerizizerid/framework/dsp_multi_pass_analyzer.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <span>
#include <vector>

namespace dsp::noclip {

/// Lists the clipped runs of a selection.
///
/// The first pass measures each channel's extremes. The second lists every run of samples that stay within
/// the tolerance of one of them and at or above -24 dB, so unclipped peaks in that band count as well. A run
/// is listed with at most its first 200 samples; one that ends the selection is listed however short.
///
/// Call SetSelection() and Start(), then Analyze() until IsCompleted(), then Done(), and read GetParam().
/// Blocks may have any size, and must have the record's channels. The second pass allocates as the lists
/// grow. One thread at a time.
class ZERIZIZERID_API FindClipping : public DSPMultiPassAnalyzer {
public:
    /// Works on a copy of the record, without its found regions.
    explicit FindClipping(const NOCLIPPING* param);

    const NOCLIPPING* GetParam() const { return &param_; }

    int GetDesiredBlockSize() const override;

    /// Forgets all that was found. `result` is not used.
    void Start(float* result) override;

    using DSPMultiPassAnalyzer::Analyze;
    void Done() override;

protected:
    long long Analyze(int pass, float** buffers, int numChannels, int numFrames) override;

private:
    enum class Rail { kNone, kPositive, kNegative };
    class RailBands;

    struct Run {
        Rail rail = Rail::kNone;
        long long start = 0;
    };

    int FindMinMax(float* const* buffers, int numChannels, int numFrames);
    int DetectClipping(float* const* buffers, int numChannels, int numFrames);

    /// Scans from `offset` until the rail changes or the block ends, and returns where to go on.
    std::size_t FindClippedAudioAfter(std::size_t channel, const RailBands& bands,
                                      std::span<const float> block, std::size_t offset);

    void CloseRun(std::size_t channel, long long end, int minLength);
    std::size_t FramesInSelection(int numFrames) const;
    long long SelectionEnd() const { return GetSelectionStart() + GetSelectionLength(); }

    NOCLIPPING param_;
    std::vector<Run> runs_;

    /// The position up to which the second pass has looked.
    long long scannedTo_ = 0;

    detail::OrdinaryInput ordinary_;
};

}  // namespace dsp::noclip
