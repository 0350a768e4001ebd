/*
 * Measures a stretch of hiss frame by frame, keeping the peaks of the smoothed bin magnitudes and,
 * for each channel, the mean level of a high band. Start clears the results, each Analyze passes
 * one frame per channel through IdentifySystem, and Done turns the level sums into means.
 * `magnitudes_` is scratch space that the channels use in turn; the results gather in `record_`
 * and `channels_`.
 */
#include <zerizizerid/denoise/capture_noise_floor.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/denoise/detail/frame_scheme.h>
#include <zerizizerid/fft/fft_window.h>
#include <zerizizerid/framework/internal/progress.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <limits>
#include <new>

namespace dsp::nohiss {
namespace {

namespace vec = kivaccelerate::utility;

constexpr double kBandStartHz = 12000;
constexpr double kBandEndHz = 20000;
constexpr double kSilentBandDb = -400;

std::vector<double> HammingWindow(int size) {
    std::vector<double> window(size);
    if (size > 0 && !GetFFTWindow(window.data(), size, 1.0, fftwindow::kHamming | fftwindow::kWhole, 0))
        throw std::bad_alloc();
    return window;
}

// Held to the top bin, so at 22050 Hz both band edges fall on it and the band is one bin wide. At
// 48 kHz and size 4096, 12000 Hz is bin 1024.
int BinOf(double hz, const NOHISS& record) {
    return std::min(SaturatingCast(record.fftSize * hz / std::max(record.sampleRate, 1)), record.fftSize / 2);
}

}  // namespace

CaptureNoiseFloor::CaptureNoiseFloor(const NOHISS* p)
    : transform_(HammingWindow(p->fftSize)),
      magnitudes_(p->fftSize / 2 + 1),
      channels_(std::max(p->channels, 0), Channel{HissSmoother<double>(p->fftSize / 2 + 1)}),
      step_(std::max(denoise::FrameScheme(p->fftSize, p->overlap).prefill, 1)) {
    CopyParameter(p, &record_);
    record_.frameCount = 0;
}

CaptureNoiseFloor::~CaptureNoiseFloor() {
    FreeArrays(&record_);
}

bool CaptureNoiseFloor::SetSelection(long long /*start*/, long long length) {
    selectionLength_ = length;
    position_ = 0;
    return true;
}

float CaptureNoiseFloor::GetProgress() const {
    return ProgressPercent(position_, selectionLength_);
}

void CaptureNoiseFloor::Start(float* result) {
    for (int c = 0; c < record_.channels; ++c) {
        std::fill_n(record_.capturedFloor[c], record_.fftSize, 0.0);
        channels_[c].bandLevelSumDb = 0;
    }
    framesAnalyzed_ = 0;
    record_.frameCount = 0;
    DSPAnalyzer::Start(result);
}

long long CaptureNoiseFloor::Analyze(float** buffers, int /*channels*/, int frames) {
    const kivaccelerate::DenormalGuard guard;
    for (int c = 0; c < record_.channels; ++c) IdentifySystem(c, buffers[c], frames);
    ++framesAnalyzed_;
    // Stops at 32767, while `framesAnalyzed_` counts on and remains the divisor for the means in
    // Done().
    if (record_.frameCount < std::numeric_limits<std::int16_t>::max()) ++record_.frameCount;
    // `step_` is at least 1, so the position moves on with each call. With a step of 1024 and a
    // selection of 3000, the calls return 1024, 1024 and 72.
    position_ += step_;
    return position_ > selectionLength_ ? position_ - selectionLength_ : step_;
}

void CaptureNoiseFloor::IdentifySystem(int channel, const float* samples, int frames) {
    Channel& state = channels_[channel];
    vec::Sqrt(magnitudes_.size(), transform_.Power(samples, frames).data(), magnitudes_.data());
    // Taken before the scaling below, so the band level does not include the factor of 4 /
    // fftSize.
    state.bandLevelSumDb += static_cast<float>(BandLevelDb());

    vec::MulConstant_InPlace(magnitudes_.size(), magnitudes_.data(), 4.0 / record_.fftSize);
    const auto smoothed =
        state.smoother.Process(magnitudes_, record_.smoothingPercent / 100, framesAnalyzed_ == 0);
    double* highest = record_.capturedFloor[channel];
    // Bins below kFirstHissBin keep the 0 that Start gave them.
    for (std::size_t bin = kFirstHissBin; bin < smoothed.size(); ++bin)
        highest[bin] = std::max(highest[bin], smoothed[bin]);
}

double CaptureNoiseFloor::BandLevelDb() const {
    const int first = BinOf(kBandStartHz, record_);
    // Both edge bins count, so there is at least one to divide by.
    const int count = BinOf(kBandEndHz, record_) - first + 1;
    return GainToDb(vec::Sum(count, magnitudes_.data() + first) / count, kSilentBandDb);
}

void CaptureNoiseFloor::Done() {
    // If no frame was analysed, this divides a sum of 0 by 1, not by 0.
    const auto frames = static_cast<float>(std::max(framesAnalyzed_, 1LL));
    for (int c = 0; c < record_.channels; ++c) record_.bandLevelDb[c] = channels_[c].bandLevelSumDb / frames;
    DSPAnalyzer::Done();
}

}  // namespace dsp::nohiss
