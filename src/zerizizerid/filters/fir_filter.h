#pragma once

#include <kivaccelerate/fir_state.h>
#include <kivcore/export.h>

namespace dsp {

/// A linear-phase band-pass or low-pass filter for one channel, which designs its own Blackman-windowed taps.
///
/// Call GenerateFIRCoeffs(), then Process() or ProcessOneSample(). The delay is half the order. Only
/// designing and copying allocate; a copy takes the history along and shares nothing. One thread at a time.
class ZERIZIZERID_API FIRFilter {
public:
    /// Starts disabled and without taps.
    FIRFilter() = default;
    FIRFilter(const FIRFilter&) = default;
    FIRFilter& operator=(const FIRFilter&) = default;
    virtual ~FIRFilter();

    /// Designs order + 1 taps, clears the history and enables the filter. The edges (-6 dB) are fractions of
    /// the sample rate, and a lower edge of 0 gives a low-pass. The order should be even, and is raised to at
    /// least 2. A call that repeats the last design only enables the filter. A NaN or an infinite edge, or an
    /// order above 2^20, is refused and changes nothing.
    void GenerateFIRCoeffs(double lowerEdge, double upperEdge, int order);

    /// Clears the history.
    void Reset() { state_.Clear(); }

    /// A disabled filter passes samples unchanged and undelayed, and its history stands still.
    void Enable() { enabled_ = true; }
    void Disable() { enabled_ = false; }

    /// Filters one sample. Enabled, it takes a NaN, an infinity or a sample beyond 2^20 in magnitude as 0,
    /// exactly: the result and the history are those of a 0 in its place. Enabled before any design, it
    /// returns 0. Disabled, it returns `sample` as it is, a bad one too. Unlike Process(), it leaves the
    /// flushing of denormals to the caller.
    float ProcessOneSample(float sample);

    /// Filters in place. Enabled, it writes 0 over each bad sample, and filters that. Disabled, or before the
    /// first design, it changes nothing, bad samples included.
    void Process(float* samples, int count);

private:
    struct Design {
        double lowerEdge = 0;
        double upperEdge = 0;
        int order = 0;

        bool operator==(const Design&) const = default;
    };

    Design design_;
    kivaccelerate::FIRState_Float state_;
    bool enabled_ = false;
};

}  // namespace dsp
