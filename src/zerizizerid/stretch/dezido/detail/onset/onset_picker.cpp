#include <zerizizerid/stretch/dezido/detail/onset/onset_picker.h>

#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>

namespace dsp::stretch::dezido {
namespace {

constexpr float kMeanSeconds = 0.1f;
constexpr float kMeanShare = 0.8f;
constexpr int kRealignReach = 3;

/// A merging pass considers rivals from this fraction of its ratio on.
constexpr float kMergeRatioShare = 0.7f;

/// How near the next other candidate is decides how much a rival must dominate to merge.
constexpr float kNeighbourhoodSeconds = 0.1f;
constexpr float kCrowdedSeconds = 0.02f;
constexpr float kCrowdedFactor = 10;
constexpr float kDenseSeconds = 0.05f;
constexpr float kSparseSeconds = 0.16f;
constexpr float kDenseRatioShare = 1.7f;

float Loudness(const OnsetFrames& frames, std::int64_t frame) {
    return frames.detection[frame] * frames.level[frame];
}

/// Replaces two candidates by the stronger one, at their weighted centre.
void Merge(FrameList& detection, std::int64_t frame, std::int64_t rival) {
    const float own = std::exchange(detection[frame], 0.0f);
    const float other = std::exchange(detection[rival], 0.0f);

    // Relative to the frame, because a float cannot hold the frame numbers of a long stream.
    const float shift = static_cast<float>(rival - frame) * (other / (own + other));
    detection[frame + RoundHalfUp(shift)] = std::max(own, other);
}

}  // namespace

void OnsetPicker::Init(float sampleRate, int hop) {
    sampleRate_ = sampleRate;
    hop_ = static_cast<float>(hop);
    pickedEnd_ = 0;
    meanState_ = 0;
}

void OnsetPicker::Pick(OnsetFrames& frames, float threshold) {
    constexpr Thinning kLocalPeaks{.windowSeconds = 0.01f, .ratio = 1, .merge = false};
    constexpr Thinning kNearMasking{.windowSeconds = 0.025f, .ratio = 2.7f, .merge = false};
    constexpr Thinning kFarMasking{.windowSeconds = 0.05f, .ratio = 6, .merge = false};
    constexpr Thinning kUnequalPairs{.windowSeconds = 0.03f, .ratio = 3, .merge = true};
    constexpr Thinning kAllPairs{.windowSeconds = 0.035f, .ratio = 1, .merge = true};

    // Each pass stays behind the one before by as far as it looks ahead.
    const std::int64_t peakDelay = FramesIn(kLocalPeaks.windowSeconds);
    const std::int64_t realignedDelay = 2 * peakDelay + 2 * kRealignReach;
    const std::int64_t nearDelay = realignedDelay + FramesIn(kNearMasking.windowSeconds);
    const std::int64_t farDelay = nearDelay + FramesIn(kFarMasking.windowSeconds);
    const std::int64_t neighbourhood = FramesIn(kNeighbourhoodSeconds);

    threshold_ = threshold;
    RemoveMean(frames);
    PruneOnsets(frames, kLocalPeaks, peakDelay);
    Realign(frames, peakDelay);
    PruneOnsets(frames, kLocalPeaks, realignedDelay);
    PruneOnsets(frames, kNearMasking, nearDelay);
    PruneOnsets(frames, kFarMasking, farDelay);
    PruneOnsets(frames, kUnequalPairs, farDelay + neighbourhood);
    PruneOnsets(frames, kAllPairs, farDelay + 3 * neighbourhood);
    Publish(frames, farDelay + 4 * neighbourhood);
    pickedEnd_ = frames.detectedEnd;
}

std::int64_t OnsetPicker::FramesIn(float seconds) const {
    return RoundToInt(seconds * sampleRate_ / hop_);
}

/// Where a pass that runs `delay` frames behind the detection left off.
std::int64_t OnsetPicker::FirstDue(const OnsetFrames& frames, std::int64_t delay) const {
    return std::max(pickedEnd_ - delay, frames.detection.First());
}

/// Also copies the result, and then clears what does not exceed the threshold.
void OnsetPicker::RemoveMean(OnsetFrames& frames) {
    const float coefficient = AudioProcessor::TimeToIirA(kMeanSeconds, sampleRate_ / hop_);
    frames.detectionCopy.SetEnd(frames.detectedEnd);
    for (std::int64_t frame = FirstDue(frames, 0); frame < frames.detectedEnd; ++frame) {
        float& value = frames.detection[frame];
        value -= (meanState_ + (value - meanState_) * coefficient) * kMeanShare;

        // It is the result, not the mean, that the next frame's mean starts from.
        frames.detectionCopy[frame] = meanState_ = value;
        if (value <= threshold_) value = 0;
    }
}

/// Moves each candidate to the sharpest rise near it, which the short window places best.
void OnsetPicker::Realign(OnsetFrames& frames, std::int64_t delay) const {
    const std::int64_t first =
        std::max(pickedEnd_ - delay - kRealignReach, frames.detection.First() + kRealignReach);
    for (std::int64_t frame = first; frame < frames.detectedEnd - kRealignReach; ++frame) {
        if (!(frames.detection[frame] > threshold_)) continue;
        const std::span<const float> flux =
            frames.shortFlux.Between(frame - kRealignReach, frame + kRealignReach);
        const int sharpest = RangeMaxIndex(flux.data(), 0, 2 * kRealignReach);
        if (flux[sharpest] > 0)
            std::swap(frames.detection[frame], frames.detection[frame - kRealignReach + sharpest]);
    }
}

void OnsetPicker::PruneOnsets(OnsetFrames& frames, Thinning thinning, std::int64_t delay) const {
    for (std::int64_t frame = FirstDue(frames, delay); frame < frames.detectedEnd - delay; ++frame) {
        if (frames.detection[frame] >= threshold_) PruneCandidate(frames, thinning, frame);
    }
}

void OnsetPicker::PruneCandidate(OnsetFrames& frames, Thinning thinning, std::int64_t frame) const {
    const std::int64_t reach = FramesIn(thinning.windowSeconds);
    const std::int64_t last = std::min(frame + reach, frames.detectedEnd - 1);
    const float own = Loudness(frames, frame);
    const float ratio = thinning.merge ? thinning.ratio * kMergeRatioShare : thinning.ratio;

    for (std::int64_t rival = std::max(frame - reach, frames.detection.First()); rival <= last; ++rival) {
        const float other = Loudness(frames, rival);
        if (!(other > ratio * own)) continue;
        if (!thinning.merge) {
            frames.detection[frame] = 0;
            return;
        }
        if (other > MergeFactor(frames, thinning.ratio, frame, rival) * own)
            return Merge(frames.detection, frame, rival);
    }
}

/// Among other onsets a close pair is more likely to be two events, so it takes more to merge them.
float OnsetPicker::MergeFactor(const OnsetFrames& frames, float ratio, std::int64_t frame,
                               std::int64_t rival) const {
    const auto isCandidate = [&](std::int64_t other) {
        return other != rival && frames.detection.First() <= other && other < frames.detectedEnd &&
               frames.detection[other] > threshold_;
    };
    const std::int64_t neighbourhood = FramesIn(kNeighbourhoodSeconds);
    std::int64_t distance = 1;
    while (distance < neighbourhood && !isCandidate(frame + distance) && !isCandidate(frame - distance))
        ++distance;

    const float seconds = static_cast<float>(distance) * hop_ / sampleRate_;
    if (seconds < kCrowdedSeconds) return kCrowdedFactor;
    return std::max((kDenseRatioShare - LinearRamp(seconds, kDenseSeconds, kSparseSeconds)) * ratio, 1.0f);
}

void OnsetPicker::Publish(OnsetFrames& frames, std::int64_t delay) const {
    frames.strengths.SetEnd(frames.detectedEnd - delay);
    for (std::int64_t frame = FirstDue(frames, delay); frame < frames.strengths.End(); ++frame)
        frames.strengths[frame] = frames.detection[frame] > threshold_ ? frames.detection[frame] : 0;
}

}  // namespace dsp::stretch::dezido
