#pragma once

#include <kivcore/export.h>
#include <zerizizerid/denoise/no_noise_param.h>
#include <zerizizerid/fft/overlap_save.h>

#include <array>
#include <memory>

namespace dsp::nonoise {

class NOISEREDUCER;

/// Removes the noise of a captured print, bin by bin.
///
/// Construct it from a record, or empty and then InitAsSingleChannel(). Call Resume(), Process() for each
/// block, and Suspend(). The output lags by the FFT size, and `out` may be `in`. A first Process() without
/// Resume() resumes by itself; after Suspend() nothing is removed. Very steady noise may fall by more than
/// `reductionDb`.
///
/// Resume() and the calls that take a record allocate. One thread at a time.
class ZERIZIZERID_API NoNoiseProcess : public OverlapSave {
public:
    NoNoiseProcess();

    /// Works on its own copy of `p`, and on as many channels as that has.
    explicit NoNoiseProcess(const NONOISE* p);
    NoNoiseProcess(const NoNoiseProcess&) = delete;
    NoNoiseProcess& operator=(const NoNoiseProcess&) = delete;
    ~NoNoiseProcess() override;

    /// Edit the settings or the print between blocks, then call ParameterChanged(). Leave the sizes alone.
    /// ParameterChanged() puts back the value in force in place of a NaN or an infinity among the settings,
    /// and takes a smoothing above 100 %, at which the spectrum would grow without end, as 100 %.
    NONOISE* GetParam() { return &record_; }

    /// Takes the settings of `p` and the print of one of its channels, which then serves the first channel of
    /// the process; any others pass. Another FFT size changes the latency and starts the run again.
    void SetParamFromMultiChannelParam(NONOISE* p, int channel);

    /// Sets up for one channel of `p`. If `p` has no such channel, the signal passes.
    void InitAsSingleChannel(const NONOISE* p, int channel);

    void ParameterChanged() override;
    void Suspend() override;
    void Resume() override;

private:
    void ComputeWindow() override;
    void OnAudio(float** frames, int channels, int length, bool subtract) override;
    void OnSpectrum(float** re, float** im, int channels, int bins) override;

    void InitFrames(int channels);
    void UpdateParameter();
    void KeepFiniteSettings();

    NONOISE record_;
    std::array<double, 5> taken_{};  ///< The record's settings as last taken, with neither NaN nor infinity.
    std::unique_ptr<NOISEREDUCER> reducer_;  ///< From Resume() to Suspend().
    bool suspended_ = false;
};

}  // namespace dsp::nonoise
