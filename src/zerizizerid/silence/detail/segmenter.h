#pragma once

#include <zerizizerid/silence/silence_param.h>

#include <span>
#include <vector>

namespace dsp::nosilence {

/// Divides a run of levels into sounds and the gaps between them.
class Segmenter {
public:
    Segmenter() = default;

    /// Begins in sound, at the start of the selection.
    Segmenter(const SilenceParam& settings, long long selectionStart, long long selectionLength);

    /// Takes the level of the loudest channel in each frame, as LevelDetector gives it.
    void Process(std::span<const double> levelsDb);

    /// The sounds so far, the open one included, cut to the selection.
    RangeList Sounds() const;

    /// What lies between and around Sounds(); nothing when there are none.
    RangeList Gaps() const;

private:
    /// Unlike a Range, it can be of any length, or negative.
    struct Segment {
        long long start;
        long long end;
    };

    void StepInSound(double levelDb);
    void StepInSilence(double levelDb);
    void ConfirmOnset();
    std::vector<Segment> ClosedSounds() const;

    double silenceThresholdDb_ = 0;
    double soundThresholdDb_ = 0;
    long long minSilence_ = 0;
    long long minSound_ = 0;
    long long confirmation_ = 0;  ///< How long a level must stay up to count as an onset.
    long long preRoll_ = 0;       ///< How long before its onset a sound is taken to start.
    Segment selection_{};

    bool inSound_ = true;
    long long position_ = 0;
    long long segmentStart_ = 0;
    long long onsetRun_ = 0;
    long long soundRun_ = 0;
    long long silenceRun_ = 0;
    std::vector<Segment> sounds_;
};

}  // namespace dsp::nosilence
