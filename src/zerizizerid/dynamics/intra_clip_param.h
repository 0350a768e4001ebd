#pragma once

#include <kivcore/export.h>

#include <cstdint>

namespace dsp::intraclip {

/// Everything that tunes an IntraClip. Levels are in dB; a time is that in which a change falls to 1 %.
struct IntraClipParam {
    /// The bits of `switches`.
    enum Switch : std::int32_t { kCompressor = 1, kLimiter = 2, kLeveler = 4, kGate = 8 };

    /// The values of `displayMode`. With any but kAudio only channel 0 is measured and processed by the
    /// gain stages, and channel 1 shows a curve; with an unknown one it is merely delayed.
    enum Display : std::int32_t {
        kAudio,
        kLevelerGain,
        kCompressorGain,
        kLimiterGain,
        kBoostLimit,
        kGateGain,
        kFloor
    };

    float frameMs = 50;              ///< The length of an analysis frame.
    std::int32_t windowFrames = 10;  ///< The frames that loudness and floor are judged over.
    std::int32_t skipFrames = 2;     ///< The loudest of those, which do not count; fewer than the window.

    float targetLevel = -12;
    float baseBoost = 10;    ///< The boost limit for material whose peaks reach `peakHigh`.
    float boostOffset = 35;  ///< How far below 0 dB the floor must lie before quieter peaks raise that limit.
    float peakHigh = -10;
    float peakLow = -40;
    float cutRange = 15;  ///< Widens the curve by which loud material is lowered.
    float floorLow = -60;
    float floorHigh = -50;
    float gainFallMs = 10;
    float gainRiseMs = 500;
    float peakAttackMs = 200;
    float peakReleaseMs = 1000;

    float gateMargin = 15;  ///< The gate's threshold above the floor.
    float gateRatio = 1.5f;
    float gateOpenMs = 10;
    float gateCloseMs = 1000;
    float gateHoldMs = 250;
    float floorMin = -80;
    float floorRiseMs = 5000;

    float segmentOffsetMs = -200;  ///< Negative: the gain follows the analysis of later audio.
    std::int32_t displayMode = kAudio;

    float compAttackMs = 10;
    float compReleaseMs = 250;
    float compThreshold = -6;
    float compRatio = 2;
    float lookAheadMs = 5;  ///< Of the limiter, and its attack too.
    float limitReleaseMs = 100;
    float ceilingDb = -1;

    std::int32_t switches = kCompressor | kLimiter | kLeveler | kGate;

    float boostOffsetBase = 45;   ///< `boostOffset` at a boost range of 0.
    float boostOffsetScale = 10;  ///< What a boost range of 1 takes off it.
};

static_assert(sizeof(IntraClipParam) == 34 * 4);

/// The process-wide record that every new IntraClip copies, and from which every set-up takes its frame
/// timing. It has no lock: do not set it while another thread constructs or configures a leveller.
///
/// SetGlobalParam() refuses each field that is a NaN or an infinity, which keeps the value it had. It holds
/// each field that would make the output non-finite at a value that runs, and GetGlobalParam() reads that
/// back: a negative time, -0 too, of the gain's fall or rise, of the gate's opening or closing, or of the
/// compressor's attack or release or the limiter's release, as 0, unless it is -1e11 ms or less, at which the
/// gain never moves at any rate; a `gateRatio` below -3 as -3; and a `compRatio` from +0 to below 1/16 as
/// 1/16 (a negative one, -0 too, deepens the cut, and runs). The two ratio bounds keep a margin from the
/// edge: at them, with the other fields at their defaults, the gains stay finite for material up to full
/// scale. It takes every other field as it is. Where fields that run alone take together, or over material
/// far beyond full scale, a gain, a sample or a value shown on channel 1 beyond the floats, the leveller
/// holds it at the largest float of its sign (a shown NaN as 0) as it processes; a value within the floats is
/// never held. A set-up refuses a record that it cannot hold, with false, and keeps the one in force, without
/// which the leveller passes audio through: a frame shorter than one sample, a window of fewer than 1 or more
/// than 65536 frames or longer than 2^24 samples, `skipFrames` below 0 or not fewer than `windowFrames`, a
/// look-ahead beyond 2^24 samples, or a window or look-ahead that would hold more than 2^29 samples over all
/// channels together with a block. The window counts come from both this record and the leveller's own copy,
/// which may be older.
ZERIZIZERID_API IntraClipParam GetGlobalParam();
ZERIZIZERID_API void GetGlobalParam(IntraClipParam& params);
ZERIZIZERID_API void SetGlobalParam(const IntraClipParam& params);

}  // namespace dsp::intraclip
