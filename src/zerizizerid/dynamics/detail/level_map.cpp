/*
 * Measures the peak of each frame on each channel, blends in the peaks of the other channels, and
 * maps the result to dB over the threshold, one row per channel or a single shared row. Peaks come
 * either from the samples themselves or from an oversampled copy that also shows what happens
 * between them. The oversampling filter keeps its history from call to call, so successive Build()
 * calls have to move on through the stream without gaps, with Reset() before a fresh start.
 */
#include <zerizizerid/dynamics/detail/level_map.h>

#include <kivaccelerate/arithmetic.h>
#include <zerizizerid/dynamics/detail/limiter_math.h>

#include <algorithm>

namespace dsp::detail {
namespace {

constexpr int kOversampling = 9;
constexpr int kFilterTaps = 144;
constexpr float kKaiserBeta = 5;
// The filter spans 144 / 9 = 16 input frames, and its delay is half of that.
constexpr std::size_t kFilterDelayFrames = 8;

// Short pieces keep the oversampled copy in the cache, whatever the block size.
constexpr std::size_t kPieceFrames = 256;

}  // namespace

void LevelMap::SetMode(int numChannels, int sampleRate, int maxBlockSize) {
    upsampler_.SetMode(numChannels, sampleRate, maxBlockSize);
    upsampler_.SetOptions(kOversampling, 1, kFilterTaps, kKaiserBeta);
    oversampled_.SetTailMode(numChannels, sampleRate, kOversampling * kPieceFrames, kOversampling, true);
    peaks_.SetMode(numChannels, sampleRate, maxBlockSize);
    rows_.SetMode(numChannels, sampleRate, maxBlockSize);
    linked_.resize(static_cast<std::size_t>(maxBlockSize));
}

void LevelMap::Reset() {
    upsampler_.Reset();
    oversampled_.Reset();
}

std::size_t LevelMap::LookAhead(const Settings& settings) {
    return settings.analogDetection ? kFilterDelayFrames : 0;
}

void LevelMap::Build(DataTail& line, std::size_t first, std::size_t frames, const Settings& settings) {
    const auto channels = static_cast<std::size_t>(line.GetNumChannels());
    if (settings.analogDetection) {
        // Reading this much further on makes up for the filter's delay, so peaks_ lines up with
        // the frames being mapped. The line must already hold those frames.
        MeasureBetweenSamples(line, first + kFilterDelayFrames, frames);
    } else {
        for (std::size_t c = 0; c < channels; ++c)
            kivaccelerate::utility::Abs(frames, line.GetPointer()[c] + first, peaks_.GetPointer()[c]);
    }

    const std::span linked{linked_.data(), frames};
    for (std::size_t row = 0; row < (settings.fullyLinked ? 1 : channels); ++row) {
        // At a weight of 1 for the others too, row 0 holds the largest peak of the channels.
        Link(row, settings.fullyLinked ? 1 : settings.linking, linked);
        MapPeaks(linked, settings.thresholdDb, rows_.GetPointer()[row]);
    }
}

void LevelMap::MeasureBetweenSamples(DataTail& line, std::size_t first, std::size_t frames) {
    for (std::size_t done = 0; done < frames; done += kPieceFrames) {
        const std::size_t piece = std::min(kPieceFrames, frames - done);
        ProcessAdmitted(upsampler_, line.MakeOffsetPointer(static_cast<unsigned>(first + done)),
                        static_cast<int>(piece), oversampled_.MakeOffsetPointer(oversampled_.GetTotal()));
        oversampled_.AddTotal(static_cast<unsigned>(kOversampling * piece));
        for (int c = 0; c < line.GetNumChannels(); ++c) {
            // The buffer starts with nine values kept from the piece before. Starting at 4 centres
            // the first group on the last of them, index 8, so it takes five old values and four
            // new ones. The last five new values wait in the tail for the next piece.
            const float* group = oversampled_.GetPointer()[c] + kOversampling / 2;
            for (std::size_t i = 0; i < piece; ++i, group += kOversampling)
                peaks_.GetPointer()[c][done + i] = PeakOf<kOversampling>(group);
        }
        oversampled_.Shift(static_cast<int>(kOversampling * piece));
    }
}

void LevelMap::Link(std::size_t row, float weightOfOthers, std::span<float> linked) const {
    std::ranges::fill(linked, 0.0f);
    for (std::size_t c = 0; c < static_cast<std::size_t>(peaks_.GetNumChannels()); ++c) {
        const float weight = c == row ? 1 : weightOfOthers;
        const float* peaks = peaks_.GetPointer()[c];
        // With peaks of 0.5 and 0.8 and a weight of 0.5, the first row gets max(0.5, 0.4) = 0.5
        // and the second max(0.25, 0.8) = 0.8.
        for (std::size_t i = 0; i < linked.size(); ++i) linked[i] = std::max(linked[i], peaks[i] * weight);
    }
}

}  // namespace dsp::detail
