#pragma once

#include <zerizizerid/stretch/dezido/detail/onset/onset_frames.h>

#include <cstdint>

namespace dsp::stretch::dezido {

/// Thins a detection function out, on growing time scales, until each onset is a single frame.
class OnsetPicker {
public:
    /// Starts at frame 0. Frames lie `hop` samples apart.
    void Init(float sampleRate, int hop);

    /// Works through the frames detected since the last call. It extends the detection copy to the last of
    /// them, and the strengths to about half a second before. Onsets exceed `threshold`.
    void Pick(OnsetFrames& frames, float threshold);

private:
    /// One pass: a candidate yields to one within `windowSeconds` that is `ratio` times as loud.
    struct Thinning {
        float windowSeconds;
        float ratio;
        bool merge;  ///< Whether the two fuse; if not, the weaker is dropped.
    };

    std::int64_t FramesIn(float seconds) const;
    std::int64_t FirstDue(const OnsetFrames& frames, std::int64_t delay) const;
    void RemoveMean(OnsetFrames& frames);
    void Realign(OnsetFrames& frames, std::int64_t delay) const;
    void PruneOnsets(OnsetFrames& frames, Thinning thinning, std::int64_t delay) const;
    void PruneCandidate(OnsetFrames& frames, Thinning thinning, std::int64_t frame) const;
    float MergeFactor(const OnsetFrames& frames, float ratio, std::int64_t frame, std::int64_t rival) const;
    void Publish(OnsetFrames& frames, std::int64_t delay) const;

    float sampleRate_ = 0;
    float hop_ = 0;
    float threshold_ = 0;
    std::int64_t pickedEnd_ = 0;
    float meanState_ = 0;
};

}  // namespace dsp::stretch::dezido
