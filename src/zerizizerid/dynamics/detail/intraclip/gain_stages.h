#pragma once

/// @file
/// The three stages that a slice passes in turn. One that is switched off has a gain of exactly 1. The
/// parameters are borrowed, and their times are read once, by the constructors; nothing else allocates.

#include <zerizizerid/dynamics/detail/intraclip/common.h>
#include <zerizizerid/dynamics/detail/intraclip/delay_ring.h>

namespace dsp::intraclip {

/// A downward expander that pushes down whatever stays near the noise floor.
class FloorGate {
public:
    FloorGate(const IntraClipParam& params, const StreamFormat& format);

    void Start();
    void Process(float floorDb, Slice& slice);

private:
    float NextGain(float levelDb, float thresholdDb);

    const IntraClipParam& params_;
    Smoother opening_, closing_;
    int holdFrames_;
    int holdLeft_ = 0;
    float gain_ = 1;
    Curve curve_;
};

/// Rides the gain so that the segments' loudness moves toward the target.
class Leveler {
public:
    Leveler(const IntraClipParam& params, const StreamFormat& format);

    void Start() { gain_ = 1; }

    /// The loudness runs in a straight line through the two segments, and is read from `position` on. It
    /// stands still when they are the same.
    void Process(Slice& slice, std::int32_t position, const Segment& current, const Segment& next);

    /// The largest gain since the last call, in percent of the range; 0 when nothing was processed.
    float ReadMeter();

private:
    float BoostLimitDb(const Segment& segment) const;
    float NextGain(float loudnessDb, float boostLimitDb);

    const IntraClipParam& params_;
    Smoother falling_, rising_;
    float gain_ = 1;
    float meter_ = 0;
    Curve curve_;
};

/// A compressor on the sample peaks, and then a soft look-ahead limiter.
class PeakLimiter {
public:
    PeakLimiter(const IntraClipParam& params, const StreamFormat& format);

    void Start();
    int GetLatency() const { return lookAheadFrames_; }
    void Process(Slice& slice);

private:
    struct State {
        float compressorGain = 1;
        float limiterGain = 1;
        float limiterTarget = 1;
        float heldPeak = 0;
        int holdLeft = 0;
    };

    float NextCompressorGain(float levelDb);
    float NextLimiterGain(float level);

    const IntraClipParam& params_;
    Smoother compressorAttack_, compressorRelease_, limiterAttack_, limiterRelease_;
    int lookAheadFrames_;
    float ceiling_;
    State state_;
    DelayRing delay_;
    Curve curve_;
};

}  // namespace dsp::intraclip
