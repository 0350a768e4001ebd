/*
 * Keeps one level map, shared by the channels, for a window of look-ahead plus block, and measures
 * only the part that is new or not yet final. Update() expects each window to begin where the last
 * one's block ended, since it moves the old map along by that block and keeps its front. Reset()
 * discards that front, so the next call maps the whole window.
 */
#include <zerizizerid/dynamics/detail/over_map.h>

#include <zerizizerid/dynamics/detail/limiter_math.h>

#include <algorithm>

namespace dsp::detail {
namespace {

constexpr int kOversampling = 5;
constexpr int kFilterTaps = 64;
constexpr float kKaiserBeta = 5;
constexpr std::size_t kFilterDelay = kFilterTaps / 2 - 1;  // In oversampled values.

// Feeding the filter this much old input first flushes out whatever it held, so no oversampled history need
// be kept, and none can go stale.
constexpr std::size_t kRunInFrames = 31;

}  // namespace

void OverMap::SetMode(int numChannels, int sampleRate, int maxBlockSize, int lookAheadFrames) {
    const int windowFrames = lookAheadFrames + maxBlockSize;
    map_.SetTailMode(maxBlockSize, lookAheadFrames, true);
    peaks_.resize(static_cast<std::size_t>(windowFrames));
    upsampler_.SetMode(numChannels, sampleRate, windowFrames);
    upsampler_.SetOptions(kOversampling, 1, kFilterTaps, kKaiserBeta);
    upsamplerInput_.resize(static_cast<std::size_t>(numChannels));
    upsampled_.SetMode(numChannels, sampleRate,
                       kOversampling * windowFrames + static_cast<int>(kFilterDelay));
}

void OverMap::Reset() {
    map_.Reset();
    lastBlockFrames_ = 0;
    finalFrames_ = 0;
    upsampler_.Reset();
}

std::span<const float> OverMap::Update(const float* const* window, std::size_t frames, float thresholdDb,
                                       bool analogDetection) {
    const std::size_t lookAhead = map_.GetTailSize();
    // Between samples, the newest frames lack the input that follows them and are measured again
    // next time. The look-ahead must be at least kProvisionalFrames, or this wraps.
    const std::size_t finalAtMost = analogDetection ? lookAhead - kProvisionalFrames : lookAhead;
    // The smaller of the two also covers a switch of detection: entries that the new mode would
    // not count as final are measured afresh.
    const std::size_t first = std::min(finalFrames_, finalAtMost);
    const std::span peaks{peaks_.data(), lookAhead + frames - first};
    if (analogDetection)
        FindPeaksBetweenSamples(window, first, peaks);
    else
        FindFramePeaks({window, upsamplerInput_.size()}, first, peaks);

    // Shifting here rather than at the end leaves the span returned by the last call intact until
    // now. It must precede MapPeaks(), so that `first` counts from the start of the new window.
    map_.Shift(static_cast<int>(lastBlockFrames_));
    MapPeaks(peaks, thresholdDb, map_.GetPointer() + first);
    map_.AddTotal(static_cast<unsigned>(frames));
    lastBlockFrames_ = frames;
    finalFrames_ = finalAtMost;
    return map_.GetSamples().first(lookAhead + frames);
}

void OverMap::FindPeaksBetweenSamples(const float* const* window, std::size_t first, std::span<float> peaks) {
    const std::size_t runIn = std::min(first, kRunInFrames);
    const std::size_t fed = runIn + peaks.size();
    for (std::size_t c = 0; c < upsamplerInput_.size(); ++c) upsamplerInput_[c] = window[c] + first - runIn;
    ProcessAdmitted(upsampler_, upsamplerInput_.data(), static_cast<int>(fed), upsampled_);

    std::ranges::fill(peaks, 0.0f);
    for (std::size_t c = 0; c < upsamplerInput_.size(); ++c) {
        // The last frames have not left the filter yet, and take its last output for now.
        const std::span values = upsampled_.GetChannel(c);
        // A group ends at most 33 values after its frame's first output, so the last six frames
        // reach into this filling.
        std::ranges::fill(values.subspan(kOversampling * fed, kFilterDelay), values[kOversampling * fed - 1]);

        // Centres each group of five on its delayed sample: with a run-in of 31 the first covers
        // 184 to 188, around 5 * 31 + 31 = 186.
        const float* group = &values[kOversampling * runIn + kFilterDelay - kOversampling / 2];
        for (std::size_t i = 0; i < peaks.size(); ++i)
            peaks[i] = std::max(peaks[i], PeakOf<kOversampling>(group + kOversampling * i));
    }
}

}  // namespace dsp::detail
