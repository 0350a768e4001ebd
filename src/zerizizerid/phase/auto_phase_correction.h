#pragma once

#include <kivcore/export.h>
#include <zerizizerid/phase/detail/fractional_delay.h>
#include <zerizizerid/phase/detail/shift_tracker.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/indexed_parameters.h>

#include <array>

namespace dsp {

/// Measures and removes the time offset between the channels of a stereo pair, and can even out their levels.
/// With both automatic switches off it applies fixed delays instead, or none.
///
/// Call SetChannels(), SetSampleRate() and SetParameter(), optionally Resume(), then ProcessReplacing() for
/// each block. Resume() initialises, and so does the first block after construction, ResetParams() or a
/// change of the channel count, the rate or the analysis size. Only that and copying allocate, and it
/// restarts the output from silence. A shifted channel loses the top few percent of its band. One thread at a
/// time.
class ZERIZIZERID_API AutoPhaseCorrection {
public:
    /// The indices of SetParameter(). A switch is on from 0.5 up.
    enum Parameter : int {
        kManualDelays,  ///< Switch, off. With an automatic switch on, the delays are only its first guess.
        kSwitch1,       ///< Switch, off. Kept for the host.
        kSwitch2,       ///< Switch, on. Kept for the host.
        kSwitch3,       ///< Switch, off. Kept for the host.
        kAnalysisSize,  ///< The nearest power of two from 128 to 4096; 256. Follows shifts up to size / 9.1,
                        ///< but a jump by more than that can leave the correction where it was, or drive it
                        ///< the wrong way to the end of that range, for many seconds.
        kCorrectionMode,  ///< 1 moves the second channel, 2 (default) both by half, 3 the first.
        kIntervalMs,      ///< Between analyses, 1 to 5; 3. Acts at the next initialisation.
        kTrackingSpeed,   ///< 0.1 to 4; 1. Acts at the next initialisation. A low speed with a short interval
                          ///< and a small size hardly follows at all: at 0.1, 1 ms and 256 an offset of 5
                          ///< samples stays.
        kFirstDelayUs,    ///< -250 to 250 microseconds; 0. Reported in hundredths.
        kSecondDelayUs,   ///< Likewise.
        kAutoAlign,       ///< Switch, on.
        kAutoBalance,     ///< Switch, off.
        kPlaying,         ///< Set by Resume() and cleared by Suspend(). Has no effect.
        kParameterCount
    };

    AutoPhaseCorrection();

    /// A copy goes on from where its source is, and shares nothing with it.
    AutoPhaseCorrection(const AutoPhaseCorrection& other);
    AutoPhaseCorrection& operator=(const AutoPhaseCorrection& other);
    ~AutoPhaseCorrection();

    /// Two channels at first. The first two channels are processed, and none while this says fewer.
    void SetChannels(int channels);

    /// Refuses a rate beyond 1 Hz to 768 kHz, and keeps its own. It has none at first.
    void SetSampleRate(int sampleRate);

    /// In samples, as of the last initialisation; 0 before the first. By default 2052 at 44.1 kHz.
    int GetLatency() const { return latency_; }

    /// Values beyond the bounds are stored, and limited where they are used. An unknown index is ignored, and
    /// so is a size, mode or delay that is NaN.
    void SetParameter(int index, float value);

    /// 0 for an unknown index.
    float GetParameter(int index) const;
    void GetBounds(int index, float& minimum, float& maximum) const;

    void Resume();

    /// Only clears IsPlaying(): blocks are processed all the same.
    void Suspend();
    bool IsPlaying() const { return playing_; }

    /// Restores every default but that of kPlaying.
    void ResetParams();

    /// `in` and `out` hold two channels each, and may be the same. A NaN, an infinity or a sample beyond 2^20
    /// in magnitude counts as silence.
    void ProcessReplacing(float** in, float** out, int frames);

private:
    using StereoSample = std::array<float, 2>;

    void Initialize();
    void SetManualDelay(int index, float microseconds);
    double BoundedParameter(int index) const;
    phase::TrackingMode CurrentMode() const;
    StereoSample ProcessOneSample(StereoSample in, const phase::TrackingMode& mode);
    StereoSample ReadShifts(const phase::ShiftTracker::Correction& correction, bool automatic) const;

    int channels_ = 2;
    int sampleRate_ = 0;
    IndexedParameters<kParameterCount> parameters_;
    std::array<double, 2> manualDelaysUs_{};  ///< As given, where the parameters hold them rounded.
    bool needsInitialization_ = true;
    bool playing_ = false;
    int latency_ = 0;
    phase::ShiftTracker tracker_;
    phase::FractionalDelay delay_;
    detail::OrdinaryInput ordinary_;
};

}  // namespace dsp
