#pragma once

#include <zerizizerid/dynamics/detail/intraclip/common.h>

#include <vector>

namespace dsp::intraclip {

/// Cuts the mix of all channels into frames, and judges each by the frames before it: their loudness without
/// the loudest few, a noise floor that drops at once and rises slowly, and a smoothed peak.
class SegmentAnalyzer {
public:
    /// Nothing else allocates.
    SegmentAnalyzer(const IntraClipParam& params, const StreamFormat& format, int frameLength);

    void SetParams(const IntraClipParam& params);
    void Start();

    /// The frames that end in this slice, valid until the next call. Each position is where that frame ends,
    /// counted from the start of the slice.
    std::span<const Segment> Analyze(std::span<float* const> channels, int frames);

private:
    std::span<const float> MixDown(std::span<float* const> channels, int frames);
    Segment FinishFrame(int position);
    void RankFrame(float meanSquare);

    IntraClipParam params_;
    float framesPerSecond_;
    Smoother peakAttack_, peakRelease_, floorRise_;

    Curve mix_;
    Curve frame_;
    std::size_t frameFill_ = 0;
    std::vector<float> historyDb_;
    std::size_t historyIndex_ = 0;
    std::vector<float> rankedDb_;
    float peakDb_ = 0;
    float floorDb_ = 0;
    std::vector<Segment> finished_;
};

}  // namespace dsp::intraclip
