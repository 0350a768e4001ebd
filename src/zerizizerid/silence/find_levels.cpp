/*
 * Feeds every channel's levels into one shared histogram and derives two thresholds from its noise
 * floor. Start() resets the detector, the histogram and the frame count, Analyze() fills them
 * block by block, and the record's thresholds change only in Done().
 */
#include <zerizizerid/silence/find_levels.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/framework/internal/progress.h>

#include <algorithm>
#include <array>

namespace dsp::nosilence {
namespace {

/// Truncates toward zero, so -37.96 gives -37.9.
float InTenths(double db) {
    return static_cast<float>(static_cast<int>(db * 10 + 0.5)) / 10.0f;
}

}  // namespace

FindLevels::FindLevels(const SilenceParam* p) {
    CopyParameter(p, &record_, true);
}

FindLevels::FindLevels(const FindLevels&) = default;
FindLevels& FindLevels::operator=(const FindLevels&) = default;
FindLevels::~FindLevels() = default;

// The start is ignored, as only the length matters, for progress and completion.
bool FindLevels::SetSelection(long long, long long length) {
    selectionLength_ = length;
    return true;
}

float FindLevels::GetProgress() const {
    return ProgressPercent(analyzed_, selectionLength_);
}

void FindLevels::Start(float* result) {
    detector_ = LevelDetector::ForAnalysis(record_.sampleRate, record_.channels);
    histogram_ = {};
    analyzed_ = 0;
    DSPAnalyzer::Start(result);
}

long long FindLevels::Analyze(float** buffers, int channels, int frames) {
    // An empty block leaves the count at 0, so the next one still primes the detector.
    if (frames <= 0) return 0;
    const kivaccelerate::DenormalGuard guard;
    for (int c = 0; c < std::min(channels, detector_.Channels()); ++c)
        AnalyzeChannel(c, {buffers[c], buffers[c] + frames});
    // Advances after the channel loop, so that each channel sees a count of 0 in the first block
    // and is primed.
    analyzed_ += frames;
    return frames;
}

void FindLevels::AnalyzeChannel(int channel, std::span<const float> samples) {
    if (analyzed_ == 0) detector_.PrimeWeighted(channel, samples);
    std::array<double, LevelDetector::kChunkFrames> levelsDb;
    while (!samples.empty()) {
        const std::size_t count = std::min(samples.size(), levelsDb.size());
        detector_.GetLevel(channel, samples.first(count), levelsDb.data());
        histogram_.Add({levelsDb.data(), count});
        samples = samples.subspan(count);
    }
}

void FindLevels::Done() {
    constexpr double kHysteresisShare = 0.4;
    const auto [peakDb, valleyDb] = histogram_.FindNoiseFloor();
    // A peak of -60 and a valley of -50 dB give -54 here, which InTenths() turns into -53.9: -540
    // + 0.5 is cut to -539.
    record_.silenceThresholdDb = InTenths(valleyDb + kHysteresisShare * (peakDb - valleyDb));
    record_.soundThresholdDb = InTenths(valleyDb);
    DSPAnalyzer::Done();
}

}  // namespace dsp::nosilence
