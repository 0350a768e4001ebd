/*
 * Runs a noise reducer inside the overlapped frames of OverlapSave, using a private copy of the
 * record. The reducer exists only between Resume() and Suspend(), and OnSpectrum() leaves the
 * spectrum alone without it. Changed settings pass through UpdateParameter(), which cleans them
 * before the reducer gets them. A new FFT size needs InitFrames(), which drops the reducer, and
 * then a Resume() to build one that fits.
 */
#include <zerizizerid/denoise/no_noise_process.h>

#include <zerizizerid/denoise/detail/finite_record.h>
#include <zerizizerid/denoise/detail/frame_scheme.h>
#include <zerizizerid/denoise/detail/noise_reducer.h>
#include <zerizizerid/denoise/detail/print_window.h>

#include <algorithm>
#include <array>
#include <utility>

namespace dsp::nonoise {
namespace {

constexpr std::array kSettingFields{&NONOISE::curveOffset, &NONOISE::gainDb, &NONOISE::ratioExponent,
                                    &NONOISE::reductionDb, &NONOISE::smoothingPercent};
constexpr double kMostSmoothingPercent = 100;

}  // namespace

NoNoiseProcess::NoNoiseProcess() = default;

NoNoiseProcess::NoNoiseProcess(const NONOISE* p) {
    CopyNoNoise(p, &record_, true);
    InitFrames(record_.channels);
    KeepFiniteSettings();
}

NoNoiseProcess::~NoNoiseProcess() {
    FreeArrays(&record_);
}

void NoNoiseProcess::SetParamFromMultiChannelParam(NONOISE* p, int channel) {
    CopyMultiChannelNoNoiseToSingleChannelNoNoise(p, &record_, channel, false);
    if (record_.fftSize != fftSize_) {
        // Read before InitFrames(), which resets the reducer and with it the sign that the process
        // was running.
        const bool running = reducer_ != nullptr;
        InitFrames(std::max(numChannels_, 1));
        if (running)
            Resume();
        else if (suspended_)
            OverlapSave::Resume();  // Or the next block would end the suspension.
    }
    ParameterChanged();
}

void NoNoiseProcess::InitAsSingleChannel(const NONOISE* p, int channel) {
    // Filled before the old arrays are released, so `p` may be the record from GetParam(). The
    // plain assignment then hands the new arrays to `record_`; `single` has no destructor that
    // would release them.
    NONOISE single;
    CopyMultiChannelNoNoiseToSingleChannelNoNoise(p, &single, channel, true);
    FreeArrays(&record_);
    record_ = single;
    suspended_ = false;
    InitFrames(1);
    SetScaler(1, 1);
    KeepFiniteSettings();
}

void NoNoiseProcess::ParameterChanged() {
    UpdateParameter();
}

void NoNoiseProcess::Suspend() {
    reducer_.reset();
    suspended_ = true;
    OverlapSave::Suspend();
}

void NoNoiseProcess::Resume() {
    // Must exist before UpdateParameter(), which passes the settings only to an existing reducer.
    reducer_ = std::make_unique<NOISEREDUCER>(fftSize_, numChannels_);
    suspended_ = false;
    UpdateParameter();
    OverlapSave::Resume();
}

void NoNoiseProcess::ComputeWindow() {
    constexpr double kSmallestDivisor = 1e-7;
    const std::vector<double> window = PrintWindow(fftSize_);
    for (int i = 0; i < fftSize_; ++i) {
        analysisWindow_[i] = static_cast<float>(window[i]);
        // The two windows multiply to 1/N, which undoes the analysis window and the gain of N from
        // an unnormalised transform pair. With N = 4096 and a window value of 0.5, this gives
        // 1/2048. Values up to 1e-7 give 0, as their inverse would be enormous.
        synthesisWindow_[i] =
            window[i] > kSmallestDivisor ? static_cast<float>(1.0 / fftSize_ / window[i]) : 0;
    }
}

void NoNoiseProcess::OnAudio(float** frames, int channels, int length, bool /*subtract*/) {
    // A depth of 0 is a bypass, so the signal passes even when the removed noise was asked for.
    const bool noiseOnly = record_.outputMode == kOutputNoiseOnly && record_.reductionDb != 0;
    OverlapSave::OnAudio(frames, channels, length, noiseOnly);
}

void NoNoiseProcess::OnSpectrum(float** re, float** im, int /*channels*/, int /*bins*/) {
    if (reducer_ && record_.reductionDb != 0) reducer_->Reduce(re, im);
}

void NoNoiseProcess::InitFrames(int channels) {
    const denoise::FrameScheme scheme(record_.fftSize, record_.overlap);
    reducer_.reset();
    Init(record_.fftSize, channels, scheme.prefill, scheme.hop, kBlackmanHarris);
}

void NoNoiseProcess::UpdateParameter() {
    KeepFiniteSettings();
    // Beyond 100 % the smoothed magnitudes would grow without end.
    record_.smoothingPercent = std::min(record_.smoothingPercent, kMostSmoothingPercent);
    if (reducer_) reducer_->SetParameters(record_);
}

void NoNoiseProcess::KeepFiniteSettings() {
    denoise::KeepFiniteSettings(record_, kSettingFields, taken_);
}

}  // namespace dsp::nonoise
