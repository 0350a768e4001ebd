#pragma once

#include <kivcore/export.h>
#include <zerizizerid/denoise/detail/hiss_smoother.h>
#include <zerizizerid/denoise/no_hiss_param.h>
#include <zerizizerid/fft/overlap_save.h>

#include <array>
#include <vector>

namespace dsp::nohiss {

/// A soft spectral gate: lowers each bin whose smoothed magnitude stays below the record's `floor`.
///
/// A bin at or above its floor passes. One that is `transitionDb` or more below it falls by half of
/// `reductionDb`, and the gain is linear in the magnitude between the two. Bins 0 to 2 always pass.
/// A NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence.
///
/// Construct it from a record, or empty and then InitAsSingleChannel(). Call Resume(), Process() for each
/// block, and Suspend(). The output lags by the FFT size, and `out` may be `in`. A first Process() without
/// Resume() resumes by itself. The first Resume() and the calls that take a record allocate. One thread at a
/// time.
class ZERIZIZERID_API NoHissProcess : public OverlapSave {
public:
    NoHissProcess();

    /// Works on its own copy of `p`, and on as many channels as that has.
    explicit NoHissProcess(const NOHISS* p);
    NoHissProcess(const NoHissProcess&) = delete;
    NoHissProcess& operator=(const NoHissProcess&) = delete;
    ~NoHissProcess() override;

    /// Edit the settings or the floor between blocks, then call ParameterChanged(). Leave the sizes alone.
    /// ParameterChanged() puts back the value in force in place of a NaN or an infinity among the settings.
    /// A smoothing below 0 makes a falling bin ring, and runs as it is down to -240; beyond -240 to 100,
    /// past which the smoothed spectrum would grow without end, it is taken as the nearest end. A reduction
    /// below -480 dB is taken as that.
    NOHISS* GetParam() { return &record_; }

    /// Takes the settings of `p` with the floor of one channel, of all for -1, or of the first if it has no
    /// such channel. Channels of the process that are left without a floor pass. Another FFT size changes the
    /// latency and starts the run again.
    void SetParamFromMultiChannelParam(NOHISS* p, int channel);

    /// Sets up for one channel, with the record that SetParamFromMultiChannelParam() would take.
    void InitAsSingleChannel(const NOHISS* p, int channel);

    void ParameterChanged() override;
    void Suspend() override;
    void Resume() override;

private:
    void OnAudio(float** frames, int channels, int length, bool subtract) override;
    void OnSpectrum(float** re, float** im, int channels, int bins) override;

    void InitFrames(int channels);
    void UpdateParameter();
    float GainFor(float magnitude, float floor) const;

    NOHISS record_;
    std::array<float, 3> taken_{};  ///< The record's settings as last taken, with neither NaN nor infinity.
    std::vector<HissSmoother<float>> smoothers_;
    std::vector<float> magnitudes_;
    float release_ = 0;
    float floorGain_ = 1;
    float rampRatio_ = 1;  ///< The foot of the ramp over the floor.
    bool running_ = false;
};

}  // namespace dsp::nohiss
