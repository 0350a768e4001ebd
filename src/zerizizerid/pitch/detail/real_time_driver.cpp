/*
 * Feeds the host's input to the detector and a delay line, plans corrections as wavelengths
 * arrive, and renders from the delayed input. Process() first waits out the latency, then takes
 * one turn for each completed pair of blocks. Output is delivered once, at the end of the call, so
 * the queue still holds what this call owes while its turns run.
 */
#include <zerizizerid/pitch/detail/real_time_driver.h>

#include <algorithm>

namespace dsp::pitch {
namespace {

// How far each kind of planning step stays behind the end of the measured blocks.
constexpr std::size_t kWavelengthMargin = 3;
// With n blocks measured, wavelengths are smoothed up to index n - 4 and ratios planned up to n -
// 6, so each planned ratio has two smoothed wavelengths after it.
constexpr std::size_t kRatioMargin = 5;

}  // namespace

RealTimeDriver::RealTimeDriver(const PassFormat& format)
    : blockFrames_(format.blockFrames),
      delay_(format.channels, format.RealTimeLatency() + format.FrameSpan()),
      delayChannels_(format.channels) {}

void RealTimeDriver::Process(const float* const* in, float* const* out, int frames, int analysedChannel,
                             const Stages& stages) {
    // The host may have put shorter arrays in the window's place.
    BlockTrack& track = stages.track;
    track.profile.resize(kWindowBlocks, 0.0f);
    track.envelope.resize(kWindowBlocks, 1.0);
    track.entries = std::min(track.entries, kWindowBlocks);

    const auto take = [&](int first, int count) {
        stages.detector.Feed(in[analysedChannel] + first, count, track, true);
        delay_.Append(in, first, count);
    };

    const int countdown = stages.renderer.Countdown();
    int done = std::min(countdown, frames);
    take(0, done);
    // Runs in the one call in which the latency ends, and plans from the window's start, since
    // nothing has been planned yet.
    if (countdown > 0 && done == countdown) {
        smoother_ = CorrectionSmoother(stages.planner.halfWidth);
        Plan(0, 0, stages);
        Render(0, stages);
    }

    while (done < frames) {
        // Stopping at each pair's end keeps a long host buffer from filling the window past one
        // turn.
        const int chunk = std::min(stages.detector.FramesUntilPair(), frames - done);
        take(done, chunk);
        done += chunk;
        if (track.entries < kWindowBlocks) continue;
        constexpr std::size_t kPlanned = kWindowBlocks - kBlocksPerTurn;
        // For a window of W blocks, this smooths wavelengths W - 5 and W - 4 and plans ratios W -
        // 7 and W - 6. Sliding by two then puts the next turn's first positions right after these,
        // so the smoother meets each in order.
        Plan(kPlanned - kWavelengthMargin, kPlanned - kRatioMargin, stages);
        Render(done - countdown, stages);
    }
    stages.renderer.Deliver(out, frames);
}

void RealTimeDriver::Plan(std::size_t firstWavelength, std::size_t firstRatio, const Stages& stages) {
    BlockTrack& track = stages.track;
    for (std::size_t i = firstWavelength; i + kWavelengthMargin < track.entries; ++i)
        stages.planner.SmoothWaveLength(i, track);
    for (std::size_t i = firstRatio; i + kRatioMargin < track.entries; ++i)
        stages.planner.SmoothCorrections(i, track, smoother_);
}

void RealTimeDriver::Render(int framesOwed, const Stages& stages) {
    for (int c = 0; c < delay_.Channels(); ++c) delayChannels_[c] = delay_[c];
    CorrectionRenderer::Input input{delayChannels_.data(), delay_.Fill()};
    CorrectionRenderer& renderer = stages.renderer;
    int reached = renderer.RenderWindow(input, stages.context, renderedAhead_, kBlocksPerTurn);

    // Raising a low voice leaves the output up to half a long period short, until a splice makes that good.
    if (renderer.Queued() - framesOwed < kBlocksPerTurn * blockFrames_)
        reached = renderer.RenderWindow(input, stages.context, reached, kBlocksPerTurn + 1);

    // If a third block was rendered, reached is 3: two blocks leave the window, and the next turn
    // starts at position 1.
    const int finished = std::min(reached, kBlocksPerTurn);
    renderedAhead_ = reached - finished;
    stages.track.Slide(finished);
    delay_.Drop(input.taken);
}

}  // namespace dsp::pitch
