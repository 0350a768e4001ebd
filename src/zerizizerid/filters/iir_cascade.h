#pragma once

#include <cstdint>

#include <kivcore/export.h>

namespace dsp {

/// A Butterworth filter for one channel, as a cascade of direct-form sections computed in double.
///
/// The owner allocates the record, which needs no initialising, and calls DesignIIRCascade() first; then
/// SetIIRCascadeCutoff() and ProcessIIRCascade() in any order. Nothing allocates, there is no latency, and
/// the record may be copied. One thread at a time.
struct IIRCascade {
    static constexpr int kMaxAnalogLength = 25;
    /// Room for 13 second-order or 8 fourth-order sections.
    static constexpr int kSlots = 40;

    double analogNumerator[kMaxAnalogLength];          ///< Scratch: the prototype section being transformed.
    double analogDenominator[kMaxAnalogLength];        ///< Scratch, likewise.
    double denominators[kSlots];                       ///< a1 .. aM of each section; a0 is 1.
    double numerators[kSlots];                         ///< b0 .. bM of each section.
    double denominatorSteps[kSlots];                   ///< Change per sample during a ramp.
    double numeratorSteps[kSlots];                     ///< Change per sample during a ramp.
    double inputHistories[kSlots];                     ///< x[n] .. x[n - M] of each section.
    double outputHistories[kSlots];                    ///< y[n - 1] .. y[n - M] of each section.
    double work[kMaxAnalogLength * kMaxAnalogLength];  ///< Scratch of the transform.
    std::int32_t sectionOrder;                         ///< M: 2, or 4 for band-pass and band-stop.
    std::int32_t numeratorStride;                      ///< M + 1, also for the input histories.
    std::int32_t denominatorStride;                    ///< M, also for the output histories.
    std::int32_t sectionCount;
    std::int32_t type;   ///< As given to the design.
    std::int32_t order;  ///< As given to the design.
    bool ramp;           ///< A gradual change is under way.
    std::int32_t rampSamplesLeft;
    double targetDenominators[kSlots];  ///< Where the ramp ends.
    double targetNumerators[kSlots];    ///< Where the ramp ends.
};

inline constexpr int kIIRCascadeLowpass = 1;
inline constexpr int kIIRCascadeHighpass = 2;
inline constexpr int kIIRCascadeBandpass = 3;
inline constexpr int kIIRCascadeBandstop = 4;

/// Designs the filter afresh, with an empty history and no ramp.
///
/// `frequency` is the -3 dB corner or the lower band edge, as a fraction of the sample rate; above 0.49 it
/// counts as 0.49. `upperFrequency` is the upper edge of the band types, and the others ignore it. Unless
/// 0 < `frequency` (< `upperFrequency` <= 0.5 for a band), the filter is silent.
///
/// An unknown `type` is a low-pass. `order` is that of the low-pass prototype, and is limited to 1 .. 26, or
/// to 1 .. 16 for the band types.
ZERIZIZERID_API void DesignIIRCascade(IIRCascade* rec, double frequency, double upperFrequency, int type,
                                      int order);

/// Moves the edges and keeps the history. Edges that the design would refuse, and a NaN or an infinity, leave
/// the coefficients as they are.
///
/// With `ramp`, the coefficients move in a straight line over the next `rampSamples` samples, one step after
/// each block, and stop on the target; fewer than 1 means at once. A band type may be unstable on the way
/// between distant bands.
ZERIZIZERID_API void SetIIRCascadeCutoff(IIRCascade* rec, double frequency, double upperFrequency, bool ramp,
                                         int rampSamples);

/// Filters the `count` samples `samples[i * stride]` in place. A NaN, an infinity or a sample beyond 2^20 in
/// magnitude counts as silence. A history beyond the range of a float starts again from rest after the block.
ZERIZIZERID_API void ProcessIIRCascade(IIRCascade* rec, float* samples, int count, int stride);

namespace detail {
/// ProcessIIRCascade() for the library's processors that run the filter as a stage of their own: their
/// signal, admitted already, is filtered as it is, however loud.
void ProcessAdmitted(IIRCascade& rec, float* samples, int count, int stride);
}  // namespace detail

}  // namespace dsp
