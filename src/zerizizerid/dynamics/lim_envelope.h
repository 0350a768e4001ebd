#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>
#include <zerizizerid/dynamics/detail/envelope_stages.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

namespace dsp {

class LimEnvelope;

namespace detail {
/// LimEnvelope::Process() for the library's limiters, which run the shaper as a stage of their own: their
/// level and blend, admitted already, are taken as they are.
void ProcessAdmitted(LimEnvelope& shaper, const float* level, float* envelope, unsigned count,
                     const float* blend);
}  // namespace detail

/// Shapes a limiter's control signal, the dB by which each frame is too loud, into a smooth curve of gain
/// reduction that covers every peak GetLatency() frames later.
///
/// The stages are a running maximum over the look-ahead, an exponential release, a programme-dependent
/// release, a Hann mean and, optionally, a second and shorter curve that a blend signal fades in.
///
/// Call StartNewStream() and SetMode() or ConstrainLatency(), then Process() for each block. Every setter
/// but SetCharacter() clears the history. Times are in seconds. A setter refuses a NaN or an infinity, which
/// leaves that setting as it was, and clears nothing when it takes no value at all. Once the stream has
/// started, only times above 10 ms and blocks above the maximum allocate. A copy continues exactly as its
/// source would. One thread at a time.
class ZERIZIZERID_API LimEnvelope {
public:
    LimEnvelope();
    LimEnvelope(const LimEnvelope& other);
    LimEnvelope& operator=(const LimEnvelope& other);
    virtual ~LimEnvelope();

    /// It runs 1 Hz to 768 kHz and maxima up to 2^20 frames, and refuses any other format, keeping the one it
    /// had; until it has one, the setters only store and Process() gives a plain copy of the level.
    void StartNewStream(float sampleRate, unsigned maxBlockSize);

    /// `releaseWindow` is the span over which the level's activity is measured. It and the look-ahead are
    /// capped at their limits, 100 and 10 at first. While the look-ahead is negative nothing is rebuilt.
    void SetMode(float lookAheadTime, float releaseTime, float releaseWindow);

    /// From 0 (no release beyond the look-ahead) to about 1.5 (nearly always the full release); 0.5 at first.
    void SetCharacter(float character);

    /// Off at first.
    void EnableDoubleCurve(bool enable);

    /// Sets the limits, and from now on pads the latency to what they would give. Before any SetMode() it
    /// also sets all times to 0, which leaves a plain delay. A limit is taken within 0 to its first value:
    /// 10 s for the look-ahead, 100 s for the release window.
    void ConstrainLatency(float lookAheadLimit, float releaseWindowLimit);

    void Reset();

    /// `level` is not negative and does not overlap `envelope`. `blend` runs from 0 (the main curve) to 1
    /// (the short one), and is read only while the double curve is on. A NaN, an infinity or a value beyond
    /// 2^20 in either counts as 0.
    void Process(const float* level, float* envelope, unsigned count, const float* blend);

    /// In frames: twice the look-ahead plus one and a half release windows, or the same of their limits.
    unsigned GetLatency() const;

protected:
    /// Derives everything from the settings and clears the history, provided that rate and times are set.
    void Init();

    /// The programme-dependent release. `out` may be `level`.
    void CombinePDRReleases(const float* level, const float* release, float* out, unsigned count);

    /// The exponential release, which continues from `state`.
    void MakeExpReleases(const float* in, float* out, unsigned count, float& state);

private:
    friend void detail::ProcessAdmitted(LimEnvelope&, const float*, float*, unsigned, const float*);

    static constexpr float kNotSet = -1;

    struct Settings {
        float sampleRate = 0;
        float lookAheadTime = kNotSet;
        float releaseTime = 0;
        float releaseWindow = 0;
        float character = 0.5f;
        float lookAheadLimit = 10;
        float releaseWindowLimit = 100;
        bool doubleCurve = false;
        bool latencyConstrained = false;
    };

    void ReserveStages();
    std::size_t LatencyFor(float lookAheadTime, float releaseWindow) const;

    Settings settings_;
    unsigned latency_ = 0;
    float releaseFactor_ = 0;
    float releaseState_ = 0;
    kivaccelerate::AlignedVector<float> release_;
    detail::SmoothPeak mainCurve_;
    detail::ProgrammeRelease programmeRelease_;
    detail::DoubleCurve doubleCurve_;
    detail::FixedDelay padding_;
    detail::OrdinaryInput ordinary_;
};

}  // namespace dsp
