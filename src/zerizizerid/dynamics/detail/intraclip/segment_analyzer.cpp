/*
 * Averages the channels into one signal, gathers it into frames of fixed length, and turns each
 * full frame into a Segment. A part-filled frame is carried from one Analyze() call to the next,
 * so slices need not match the frame length. FinishFrame() ranks the level history first, because
 * both the floor and the loudness are read from that ranking. Start() takes its first peak and
 * floor from the parameters, so SetParams() has to come before it.
 */
#include <zerizizerid/dynamics/detail/intraclip/segment_analyzer.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/utils/decibels.h>

#include <algorithm>

namespace dsp::intraclip {
namespace {

namespace kernels = kivaccelerate::utility;

constexpr float kSilentPower = 1e-14f;

}  // namespace

SegmentAnalyzer::SegmentAnalyzer(const IntraClipParam& params, const StreamFormat& format, int frameLength)
    : framesPerSecond_(format.sampleRate / static_cast<float>(frameLength)),
      mix_(format.blockSize),
      frame_(frameLength),
      historyDb_(params.windowFrames),
      rankedDb_(params.windowFrames) {
    // Room for the whole frames in a block plus a carried one that ends in it, so that push_back
    // does not allocate: a block of 512 can end at most two frames of 480.
    finished_.reserve(format.blockSize / frameLength + 2);
    SetParams(params);
    Start();
}

void SegmentAnalyzer::SetParams(const IntraClipParam& params) {
    params_ = params;
    peakAttack_ = {params.peakAttackMs, framesPerSecond_};
    peakRelease_ = {params.peakReleaseMs, framesPerSecond_};
    floorRise_ = {params.floorRiseMs, framesPerSecond_};
}

void SegmentAnalyzer::Start() {
    frameFill_ = historyIndex_ = 0;
    std::ranges::fill(historyDb_, kSilenceDb);
    peakDb_ = -params_.baseBoost;
    floorDb_ = params_.floorMin;
}

std::span<const Segment> SegmentAnalyzer::Analyze(std::span<float* const> channels, int frames) {
    finished_.clear();
    for (auto rest = MixDown(channels, frames); !rest.empty();) {
        const std::size_t count = std::min(rest.size(), frame_.size() - frameFill_);
        kernels::Copy(count, rest.data(), &frame_[frameFill_]);
        frameFill_ += count;
        rest = rest.subspan(count);
        // With frames of 480, 100 samples held and a slice of 512, the first 380 complete a frame
        // at position 512 - 132 = 380; the other 132 wait.
        if (frameFill_ == frame_.size())
            finished_.push_back(FinishFrame(frames - static_cast<int>(rest.size())));
    }
    return finished_;
}

std::span<const float> SegmentAnalyzer::MixDown(std::span<float* const> channels, int frames) {
    kernels::Copy(frames, channels[0], mix_.data());
    for (const float* samples : channels.subspan(1)) kernels::Add_InPlace(frames, samples, mix_.data());
    kernels::MulConstant_InPlace(frames, mix_.data(), 1 / static_cast<float>(channels.size()));
    return std::span{mix_}.first(frames);
}

Segment SegmentAnalyzer::FinishFrame(int position) {
    frameFill_ = 0;
    RankFrame(kernels::DotProduct(frame_.size(), frame_.data(), frame_.data()) *
              (1 / static_cast<float>(frame_.size())));

    const float peakDb = GainToDb(kernels::MaxAbs(frame_.size(), frame_.data()), kSilenceDb);
    peakDb_ = (peakDb > peakDb_ ? peakAttack_ : peakRelease_).Toward(peakDb, peakDb_);

    const float quietestDb = std::max(params_.floorMin, rankedDb_.front());
    floorDb_ = quietestDb > floorDb_ ? floorRise_.Toward(quietestDb, floorDb_) : quietestDb;

    // With a history of 10 and 2 to skip, index 7 is the third loudest. skipFrames must stay below
    // the history's length, or the unsigned index wraps.
    return {rankedDb_[rankedDb_.size() - params_.skipFrames - 1], floorDb_, peakDb_, position};
}

void SegmentAnalyzer::RankFrame(float meanSquare) {
    // A NaN fails this test too and counts as silence, which keeps it out of the sort.
    historyDb_[historyIndex_] = meanSquare >= kSilentPower ? PowerToDb(meanSquare) : kSilenceDb;
    historyIndex_ = (historyIndex_ + 1) % historyDb_.size();
    rankedDb_ = historyDb_;
    std::ranges::sort(rankedDb_);
}

}  // namespace dsp::intraclip
