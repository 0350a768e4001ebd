#include <zerizizerid/denoise/no_hiss_process.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/complex_math.h>
#include <zerizizerid/denoise/detail/finite_record.h>
#include <zerizizerid/denoise/detail/frame_scheme.h>
#include <zerizizerid/utils/detail/finite_settings.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp::nohiss {
namespace {

constexpr std::array kSettingFields{&NOHISS::transitionDb, &NOHISS::reductionDb, &NOHISS::smoothingPercent};

/// Beyond these the smoothed magnitudes grow from frame to frame without end. Above 100 a falling bin rises;
/// below about -244 it overshoots its neighbours' estimate by so much that the overshoot feeds itself. Down
/// to there a falling bin rings and settles.
constexpr float kLeastSmoothingPercent = -240;
constexpr float kMostSmoothingPercent = 100;

/// The floor is a power gain, so a boost by a negative reduction reaches the highest gain at twice its
/// decibels; beyond it the output would no longer be a finite float.
constexpr float kLeastReductionDb = -2 * dsp::detail::kHighestGainDb;

namespace vec = kivaccelerate::utility;

constexpr int kAllChannels = -1;

void CopyChannel(const NOHISS& source, int channel, NOHISS& destination) {
    NOHISS view = source;
    if (channel != kAllChannels) {
        const int chosen = channel >= 0 && channel < source.channels ? channel : 0;
        const auto from = [&](auto* array) {
            return array && source.channels > 0 ? array + chosen : nullptr;
        };
        view.channels = 1;
        view.bandLevelDb = from(source.bandLevelDb);
        view.capturedFloor = from(source.capturedFloor);
        view.floor = from(source.floor);
    }
    CopyParameter(&view, &destination);
}

}  // namespace

NoHissProcess::NoHissProcess() = default;

NoHissProcess::NoHissProcess(const NOHISS* p) {
    CopyParameter(p, &record_);
    InitFrames(record_.channels);
    denoise::KeepFiniteSettings(record_, kSettingFields, taken_);
}

NoHissProcess::~NoHissProcess() {
    FreeArrays(&record_);
}

void NoHissProcess::SetParamFromMultiChannelParam(NOHISS* p, int channel) {
    CopyChannel(*p, channel, record_);
    if (record_.fftSize != fftSize_) {
        InitFrames(numChannels_ > 0 ? numChannels_ : record_.channels);
        if (running_) Resume();
    }
    ParameterChanged();
}

void NoHissProcess::InitAsSingleChannel(const NOHISS* p, int channel) {
    CopyChannel(*p, channel, record_);
    denoise::KeepFiniteSettings(record_, kSettingFields, taken_);
    InitFrames(1);
    running_ = false;
}

void NoHissProcess::InitFrames(int channels) {
    const denoise::FrameScheme scheme(record_.fftSize, record_.overlap);
    Init(record_.fftSize, channels, scheme.prefill, scheme.hop, kHamming);
    const int bins = fftSize_ / 2 + 1;
    smoothers_.assign(numChannels_, HissSmoother<float>(bins));
    magnitudes_.resize(bins);
}

void NoHissProcess::ParameterChanged() {
    UpdateParameter();
}

void NoHissProcess::UpdateParameter() {
    denoise::KeepFiniteSettings(record_, kSettingFields, taken_);
    record_.smoothingPercent =
        std::clamp(record_.smoothingPercent, kLeastSmoothingPercent, kMostSmoothingPercent);
    record_.reductionDb = std::max(record_.reductionDb, kLeastReductionDb);
    release_ = record_.smoothingPercent / 100;
    floorGain_ = std::pow(10.0f, -record_.reductionDb / 40);
    rampRatio_ = std::pow(10.0f, -record_.transitionDb / 20);
}

void NoHissProcess::Suspend() {
    running_ = false;
    OverlapSave::Suspend();
}

void NoHissProcess::Resume() {
    running_ = true;
    UpdateParameter();
    OverlapSave::Resume();
}

void NoHissProcess::OnAudio(float** frames, int channels, int length, bool /*subtract*/) {
    OverlapSave::OnAudio(frames, channels, length, record_.outputMode == kOutputHissOnly);
}

void NoHissProcess::OnSpectrum(float** re, float** im, int channels, int bins) {
    for (int c = 0; c < channels; ++c) {
        vec::Magnitude(bins, re[c], im[c], magnitudes_.data());
        vec::MulConstant_InPlace(bins, magnitudes_.data(), 4.0f / static_cast<float>(fftSize_));
        const auto smoothed = smoothers_[c].Process(magnitudes_, release_, firstFrame_);
        if (c >= record_.channels || !record_.floor) continue;

        for (int bin = kFirstHissBin; bin < bins; ++bin) {
            const float gain = GainFor(smoothed[bin], record_.floor[c][bin]);
            re[c][bin] *= gain;
            im[c][bin] *= gain;
        }
    }
}

float NoHissProcess::GainFor(float magnitude, float floor) const {
    const float foot = floor * rampRatio_;
    if (!(magnitude < floor)) return 1;  // A NaN passes too, or it would spread to every later frame.
    if (magnitude < foot) return floorGain_;
    return floorGain_ + (1 - floorGain_) * (magnitude - foot) / (floor - foot);
}

}  // namespace dsp::nohiss
