/*
 * Reduces all channels to the loudest level in each frame and lets a segmenter split that single
 * run into sounds and gaps. Analyze() primes the detector on the first block, then works in chunks
 * that pass through the detector, the merge and the segmenter in time order. Done() turns the
 * segmenter's state into the lists of the record.
 */
#include <zerizizerid/silence/find_silence.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/framework/internal/progress.h>

#include <algorithm>
#include <array>
#include <limits>

namespace dsp::nosilence {

FindSilence::FindSilence(const SilenceParam* p) {
    CopyParameter(p, &record_, true);
}

FindSilence::FindSilence(const FindSilence&) = default;
FindSilence& FindSilence::operator=(const FindSilence&) = default;
FindSilence::~FindSilence() = default;

bool FindSilence::SetSelection(long long start, long long length) {
    selectionStart_ = start;
    selectionLength_ = length;
    return true;
}

float FindSilence::GetProgress() const {
    return ProgressPercent(analyzed_, selectionLength_);
}

void FindSilence::Start(float* result) {
    detector_ = LevelDetector::ForAnalysis(record_.sampleRate, record_.channels);
    // The segmenter takes the settings and the selection here, so SetSelection() must come first;
    // a later call moves only progress and completion.
    segmenter_ = Segmenter(record_, selectionStart_, selectionLength_);
    for (RangeList& list : record_.found) list.clear();
    analyzed_ = 0;
    DSPAnalyzer::Start(result);
}

long long FindSilence::Analyze(float** buffers, int channels, int frames) {
    if (frames <= 0) return 0;
    const kivaccelerate::DenormalGuard guard;
    // A negative channel count becomes an empty span instead of a huge one.
    const std::span<float* const> used(buffers, std::clamp(channels, 0, detector_.Channels()));
    if (analyzed_ == 0) Prime(used, frames);
    // All channels of a chunk are merged before the next chunk, because the segmenter needs its
    // frames in order. A block of 8192 frames makes 16 chunks.
    for (int done = 0; done < frames;) {
        const int count = std::min(frames - done, LevelDetector::kChunkFrames);
        AnalyzeChunk(used, done, count);
        done += count;
    }
    analyzed_ += frames;
    return frames;
}

void FindSilence::Prime(std::span<float* const> channels, int frames) {
    const std::size_t count = std::min(frames, LevelDetector::kPrimingFrames);
    for (std::size_t c = 0; c < channels.size(); ++c)
        detector_.Prime(static_cast<int>(c), {channels[c], count});
}

void FindSilence::AnalyzeChunk(std::span<float* const> channels, int first, std::size_t frames) {
    std::array<double, LevelDetector::kChunkFrames> levelsDb, loudestDb;
    // Any level beats minus infinity, and without channels it remains and counts as silence.
    std::fill_n(loudestDb.begin(), frames, -std::numeric_limits<double>::infinity());
    for (std::size_t c = 0; c < channels.size(); ++c) {
        detector_.GetLevel(static_cast<int>(c), {channels[c] + first, frames}, levelsDb.data());
        for (std::size_t i = 0; i < frames; ++i) loudestDb[i] = std::max(loudestDb[i], levelsDb[i]);
    }
    segmenter_.Process({loudestDb.data(), frames});
}

void FindSilence::Done() {
    std::ranges::fill(record_.found, record_.reportSound ? segmenter_.Sounds() : segmenter_.Gaps());
    DSPAnalyzer::Done();
}

}  // namespace dsp::nosilence
