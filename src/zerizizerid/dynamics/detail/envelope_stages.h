#pragma once

/// @file
/// The stages of LimEnvelope. Each Init() clears the stage's history, and Reserve() lets it make windows and
/// delays of up to `frames` without allocating.

#include <zerizizerid/dynamics/detail/fixed_delay.h>
#include <zerizizerid/dynamics/detail/running_hann.h>
#include <zerizizerid/utils/detail/running_max.h>

#include <cstddef>
#include <span>

namespace dsp::detail {

/// A running maximum followed by a Hann mean: a smooth curve over the peaks of a signal.
struct SmoothPeak {
    void Init(std::size_t holdFrames, std::size_t hannHalfLength) {
        hold.Init(holdFrames);
        smoother.Init(hannHalfLength);
    }

    /// With equal windows the curve covers every peak in full, 2 * `halfLength` frames late.
    void InitCovering(std::size_t halfLength) { Init(2 * halfLength + 1, halfLength); }

    void Reserve(std::size_t frames) {
        hold.Reserve(frames);
        smoother.Reserve(frames);
    }

    float Push(float value) { return smoother.Push(hold.Push(value)); }

    RunningMax<float> hold;
    RunningHann<float> smoother;
};

/// Lets a slow release count only as far as the level is restless: after a lone peak the reduction ends at
/// once, while in dense material it lingers.
class ProgrammeRelease {
public:
    /// The delay that gives the activity its head start.
    static constexpr std::size_t DelayFor(std::size_t windowFrames) { return 3 * windowFrames / 2; }

    void Init(float sampleRate, std::size_t windowFrames);
    void Reserve(std::size_t frames);
    std::size_t Delay() const { return levelDelay_.Frames(); }

    /// `out` may be `level`.
    void Process(std::span<const float> level, const float* release, float character, float* out);

private:
    RunningHann<float> changeSmoother_;
    FixedDelay levelDelay_;
    FixedDelay releaseDelay_;
    float riseCoefficient_ = 0;
    float fallCoefficient_ = 0;
    float previousLevel_ = 0;
    float activity_ = 0;
};

/// Fades an envelope over to a short curve without release wherever a blend signal asks for it.
class DoubleCurve {
public:
    /// The first and last arguments are those of the main curve, with which the short one must line up.
    void Init(std::size_t lookAheadFrames, std::size_t shortLookAheadFrames, std::size_t releaseDelay);
    void Reserve(std::size_t frames);

    /// Does nothing before Init().
    void Process(const float* level, const float* blend, std::span<float> envelope);

private:
    SmoothPeak shortCurve_;
    SmoothPeak blendCurve_;
    FixedDelay shortDelay_;
    FixedDelay blendDelay_;
    bool ready_ = false;
};

}  // namespace dsp::detail
