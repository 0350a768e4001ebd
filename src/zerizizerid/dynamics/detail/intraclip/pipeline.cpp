#include <zerizizerid/dynamics/detail/intraclip/pipeline.h>

#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>
#include <cassert>
#include <stdexcept>

namespace dsp::intraclip {
namespace {

constexpr std::size_t kWindowsOfSegments = 3;

/// Far beyond any use, and small enough that sums of lengths fit an int: 21 s at 768 kHz.
constexpr std::int64_t kMaxFrames = 1 << 24;

/// The most frames in a window, which sets the sizes of the loudness history and of the segment ring.
constexpr std::int32_t kMaxWindowFrames = 1 << 16;

/// The most samples that one delay holds over all channels: room for the default window at 768 kHz on 1024
/// channels together with the largest block that a format may hold over them, 2^26 samples.
constexpr std::int64_t kMaxDelaySamples = std::int64_t{1} << 29;

bool HoldsWindow(const IntraClipParam& params) {
    return params.windowFrames >= 1 && params.windowFrames <= kMaxWindowFrames;
}

bool FitsDelay(std::int64_t delay, const StreamFormat& format) {
    return delay >= 0 && delay <= kMaxFrames &&
           (delay + format.blockSize) * format.numChannels <= kMaxDelaySamples;
}

/// The power of two that lasts at most as long as 2048 frames do at 44100 Hz, but at least 256.
int SliceSizeAt(float sampleRate) {
    return 1 << FloorLog2(std::max(SaturatingCast(2048 * sampleRate / 44100), 256));
}

}  // namespace

void SegmentRing::Clear() {
    std::ranges::fill(segments_, Segment{});
    next_ = 0;
}

void SegmentRing::Add(const Segment& segment) {
    segments_[next_] = segment;
    next_ = (next_ + 1) % segments_.size();
}

std::pair<Segment, Segment> SegmentRing::Around(std::int32_t position) const {
    for (std::size_t age = 0; age + 1 < segments_.size(); ++age)
        if (FromOldest(age).position <= position && position < FromOldest(age + 1).position)
            return {FromOldest(age), FromOldest(age + 1)};
    const Segment& newest = FromOldest(segments_.size() - 1);
    return {newest, newest};
}

bool Pipeline::CanRun(const IntraClipParam& params, const StreamFormat& format) {
    const IntraClipParam global = GetGlobalParam();
    const int frameLength = format.FramesIn(global.frameMs);
    const std::int64_t windowLength = std::int64_t{frameLength} * global.windowFrames;
    const bool formatIsUsable =
        format.numChannels >= 1 && format.blockSize >= 1 && format.blockSize <= kMaxFrames;
    // The window's length and its count of frames come from the process-wide record, while the loudness
    // history and the frames skipped come from the leveller's own copy, which may be older.
    const bool windowIsUsable = frameLength >= 1 && windowLength >= 1 && FitsDelay(windowLength, format) &&
                                HoldsWindow(global) && HoldsWindow(params) && params.skipFrames >= 0 &&
                                params.skipFrames < params.windowFrames;
    const bool lookAheadIsUsable = FitsDelay(std::max(format.FramesIn(params.lookAheadMs), 0), format);
    return formatIsUsable && windowIsUsable && lookAheadIsUsable;
}

Pipeline::Timing::Timing(const IntraClipParam& params, const StreamFormat& format) {
    if (!CanRun(params, format)) throw std::invalid_argument("unusable format or parameters");
    const IntraClipParam global = GetGlobalParam();
    frameLength = format.FramesIn(global.frameMs);
    const std::int64_t windowLength = std::int64_t{frameLength} * global.windowFrames;
    lookDelay = static_cast<int>(windowLength);
    segmentDelay = windowLength + format.FramesIn(params.segmentOffsetMs);
    sliceSize = std::min(SliceSizeAt(format.sampleRate), format.blockSize);
    segmentCount = kWindowsOfSegments * global.windowFrames;
}

Pipeline::Pipeline(const IntraClipParam& params, const StreamFormat& format)
    : params_(params),
      timing_(params, format),
      delay_(format.numChannels, timing_.lookDelay, format.blockSize),
      analyzer_(params_, format, timing_.frameLength),
      segments_(timing_.segmentCount),
      gate_(params_, format),
      leveler_(params_, format),
      peakLimiter_(params_, format),
      in_(format.numChannels),
      out_(format.numChannels) {
    ordinary_.Reserve(in_.size(), static_cast<std::size_t>(timing_.sliceSize));
}

void Pipeline::SetParams(const IntraClipParam& params) {
    params_ = params;
    analyzer_.SetParams(params);
}

void Pipeline::Start() {
    position_ = 0;
    started_ = false;
    delay_.Clear();
    analyzer_.Start();
    segments_.Clear();
    gate_.Start();
    leveler_.Start();
    peakLimiter_.Start();
}

void Pipeline::Process(float** in, float** out, [[maybe_unused]] int numChannels, int numFrames) {
    assert(numChannels == std::ssize(in_));
    for (int first = 0; first < numFrames; first += timing_.sliceSize) {
        const int frames = std::min(timing_.sliceSize, numFrames - first);

        // The slice in which the delay fills is split there, so that the gain stages start on the frame the
        // delay hands over; the slices after it keep to the grid of the block.
        const int filling = started_ ? 0 : std::clamp(timing_.lookDelay - position_, 0, frames);
        if (filling > 0) ProcessSlice(in, out, first, filling);
        if (filling < frames) ProcessSlice(in, out, first + filling, frames - filling);
    }
}

void Pipeline::ProcessSlice(float** in, float** out, int first, int frames) {
    for (std::size_t c = 0; c < in_.size(); ++c) {
        in_[c] = in[c] + first;
        out_[c] = out[c] + first;
    }
    started_ |= position_ >= timing_.lookDelay;
    const std::span admitted{ordinary_.Admit(in_.data(), in_.size(), static_cast<std::size_t>(frames)),
                             in_.size()};
    delay_.Write(admitted.data(), frames);
    for (Segment segment : analyzer_.Analyze(admitted, frames)) {
        segment.position = Wrap(std::int64_t{position_} - timing_.frameLength + segment.position);
        segments_.Add(segment);
    }
    delay_.Read(timing_.lookDelay, out_.data(), frames);
    if (started_) Level(frames);
    position_ = Wrap(std::int64_t{position_} + frames);
}

void Pipeline::Level(int frames) {
    const std::int32_t lookUp = Wrap(position_ - timing_.segmentDelay);
    const auto [current, next] = segments_.Around(lookUp);
    Slice slice(out_, frames, params_);
    gate_.Process(current.floor, slice);
    leveler_.Process(slice, lookUp, current, next);
    peakLimiter_.Process(slice);
}

}  // namespace dsp::intraclip
