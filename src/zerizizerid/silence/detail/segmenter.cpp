/*
 * Runs a two-state machine over frame levels and turns its run lengths into sample ranges. Each
 * level goes to the step for the current state, and a confirmed onset either bridges the silence
 * before it or closes the previous sound. The last sound stays open in the counters, so Sounds()
 * and Gaps() both read it through ClosedSounds(), which works on a copy and leaves the state ready
 * for more levels.
 */
#include <zerizizerid/silence/detail/segmenter.h>

#include <zerizizerid/silence/detail/level_detector.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <limits>

namespace dsp::nosilence {
namespace {

constexpr double kConfirmationSeconds = 0.007;
constexpr double kPreRollSeconds = 0.007;

/// A gap this short at the start of the selection is not one.
constexpr long long kLeadingTolerance = 2;

/// A region too long for one Range becomes several that touch.
void Append(RangeList& list, long long start, long long end) {
    // A region of 5,000,000,000 frames becomes one range of 4,294,967,295 and one of 705,032,705.
    // An empty region adds nothing.
    constexpr long long kLongest = std::numeric_limits<std::uint32_t>::max();
    for (; start < end; start += kLongest)
        list.push_back({start, static_cast<std::uint32_t>(std::min(end - start, kLongest)), 0});
}

}  // namespace

// Durations become frame counts: at 48 kHz, 140 ms is 6720 frames, 25 ms is 1200 and 7 ms is 336.
Segmenter::Segmenter(const SilenceParam& settings, long long selectionStart, long long selectionLength)
    : silenceThresholdDb_(settings.silenceThresholdDb),
      soundThresholdDb_(settings.soundThresholdDb),
      minSilence_(SaturatingCast(settings.minSilenceMs * settings.sampleRate / 1000.0f)),
      minSound_(SaturatingCast(settings.minSoundMs * settings.sampleRate / 1000.0f)),
      confirmation_(SaturatingCast(settings.sampleRate * kConfirmationSeconds)),
      preRoll_(SaturatingCast(settings.sampleRate * kPreRollSeconds)),
      selection_{selectionStart, selectionStart + selectionLength},
      position_(selectionStart),
      segmentStart_(selectionStart) {}

void Segmenter::Process(std::span<const double> levelsDb) {
    for (const double levelDb : levelsDb) {
        if (inSound_)
            StepInSound(levelDb + LevelDetector::kFullScaleOffsetDb);
        else
            StepInSilence(levelDb + LevelDetector::kFullScaleOffsetDb);
        // Advances after the step, because ConfirmOnset() works back from the position of the
        // current frame.
        ++position_;
    }
}

void Segmenter::StepInSound(double levelDb) {
    // Either threshold keeps a sound going, but only the sound threshold starts one. With -38 and
    // -34 dB, a level of -36 prolongs a sound and cannot begin it.
    if (levelDb > soundThresholdDb_ || levelDb > silenceThresholdDb_) {
        ++soundRun_;
        return;
    }
    // A sound too short to count continues the silence before it.
    silenceRun_ = soundRun_ < minSound_ ? silenceRun_ + soundRun_ : 0;
    inSound_ = false;
}

void Segmenter::StepInSilence(double levelDb) {
    const bool loud = levelDb > soundThresholdDb_;
    onsetRun_ = loud ? onsetRun_ + 1 : 0;
    if (loud && onsetRun_ >= confirmation_)
        ConfirmOnset();
    else
        ++silenceRun_;
}

void Segmenter::ConfirmOnset() {
    // Loud frames count as silence until they are confirmed, so they come out before the silence
    // is measured.
    silenceRun_ -= onsetRun_;
    // Too short a silence joins the sounds on both sides: the segment keeps its start and the run
    // takes in the silence.
    if (silenceRun_ < minSilence_) {
        soundRun_ += onsetRun_ + silenceRun_;
    } else {
        const long long onset = position_ - onsetRun_;
        const long long previousEnd = onset - silenceRun_;
        // A segment below the minimum is not stored, and the new start below replaces its own.
        if (previousEnd - segmentStart_ >= minSound_) {
            sounds_.push_back({segmentStart_, previousEnd});
            silenceRun_ = 0;
        }
        segmentStart_ = std::max(selection_.start, onset - preRoll_);
        soundRun_ = 0;
    }
    inSound_ = true;
    onsetRun_ = 0;
}

std::vector<Segmenter::Segment> Segmenter::ClosedSounds() const {
    std::vector<Segment> sounds = sounds_;
    // The run outlasts the end of its sound, so a final sound followed by silence is still
    // reported here.
    if (soundRun_ > minSound_)
        sounds.push_back({segmentStart_, inSound_ ? selection_.end : position_ - silenceRun_});

    // The host's last block may have reached past the selection.
    for (Segment& sound : sounds) sound.end = std::min(sound.end, selection_.end);
    // Gaps() relies on this, since it takes the edges of its gaps from neighbouring sounds.
    std::erase_if(sounds, [](const Segment& sound) { return sound.end <= sound.start; });
    return sounds;
}

RangeList Segmenter::Sounds() const {
    RangeList list;
    for (const Segment& sound : ClosedSounds()) Append(list, sound.start, sound.end);
    return list;
}

RangeList Segmenter::Gaps() const {
    const std::vector<Segment> sounds = ClosedSounds();
    if (sounds.empty()) return {};

    // No gap between two sounds is shorter, so this drops only short ones at the edges.
    const long long minGap = std::max(minSilence_ - preRoll_ - 1, 1LL);
    // At 48 kHz with 140 ms the minimum is 6720 - 336 - 1 = 6383 frames: the pre-roll of the next
    // sound and the one frame skipped after the last both shorten a gap.
    RangeList list;
    const auto addGap = [&](long long start, long long end) {
        if (end - start >= minGap) Append(list, start, end);
    };
    if (sounds.front().start > selection_.start + kLeadingTolerance)
        addGap(selection_.start, sounds.front().start);
    for (std::size_t i = 0; i < sounds.size(); ++i)
        addGap(sounds[i].end + 1, i + 1 < sounds.size() ? sounds[i + 1].start : selection_.end);
    return list;
}

}  // namespace dsp::nosilence
