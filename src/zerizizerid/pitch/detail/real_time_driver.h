#pragma once

#include <zerizizerid/pitch/detail/correction_planner.h>
#include <zerizizerid/pitch/detail/correction_renderer.h>
#include <zerizizerid/pitch/detail/pitch_detector.h>

#include <vector>

namespace dsp::pitch {

/// Runs detection, planning and rendering together over the sliding window. Every two blocks of input make
/// one turn: two new wavelengths enter the window, and its two oldest blocks are rendered and leave.
class RealTimeDriver {
public:
    static constexpr int kBlocksPerTurn = 2;

    struct Stages {
        PitchDetector& detector;
        const CorrectionPlanner& planner;
        CorrectionRenderer& renderer;
        BlockTrack& track;
        CorrectionRenderer::Context context;
    };

    RealTimeDriver() = default;
    explicit RealTimeDriver(const PassFormat& format);

    void Process(const float* const* in, float* const* out, int frames, int analysedChannel,
                 const Stages& stages);

private:
    void Plan(std::size_t firstWavelength, std::size_t firstRatio, const Stages& stages);
    void Render(int framesOwed, const Stages& stages);

    int blockFrames_ = 0;
    ChannelQueue delay_;
    std::vector<const float*> delayChannels_;  ///< Filled for each turn.
    CorrectionSmoother smoother_;
    int renderedAhead_ = 0;  ///< Blocks of the next turn.
};

}  // namespace dsp::pitch
