#pragma once

#include <kivaccelerate/aligned_vector.h>

namespace dsp::detail {

/// A level that reaches each coming peak in a straight line just as the peak arrives, and falls after it.
///
/// The look-ahead window is searched only when the level that the last search chose has left it.
/// Otherwise each frame examines just the newest level. Only the constructor allocates.
class LookAheadEnvelope {
public:
    struct Settings {
        int lookAheadFrames = 1;
        float ceiling = 1;
        float releaseCoefficient = 1;
        bool releaseToCeiling = true;
    };

    /// The look-ahead always stays below `delayFrames`.
    LookAheadEnvelope(int delayFrames, int lookAheadFrames);

    void Configure(const Settings& settings);
    void StartAt(float level) { state_.envelope = level; }

    /// `levels[i]` belongs to the frame whose envelope is `out[i]`, and the look-ahead runs on from there.
    void Process(const float* levels, int frames, float* out);

private:
    /// The best value found in the window, and for how many frames its level stays in there.
    struct Candidate {
        float value = 0;
        int framesLeft = 1;
    };

    struct State {
        float envelope = 0;
        Candidate rise;
        Candidate peak;
    };

    Candidate FindPeak(const float* window) const;
    Candidate FindSteepestRise(const float* window, float envelope, float peak);

    Settings settings_;
    State state_;
    kivaccelerate::AlignedVector<float> distances_;  ///< 1, 2, 3, ...
    kivaccelerate::AlignedVector<float> rises_;
};

}  // namespace dsp::detail
