/*
 * Reduces blocks of noise to a level, a minimum and a maximum for each channel and bin, all kept
 * in record_. SetSelection() plans how many frames there are and how far apart, Start() resets the
 * arrays, and each Analyze() folds in one frame. Until Done() runs, noisePrint holds sums of
 * unscaled power while binMin and binMax already hold scaled magnitudes, so the three compare only
 * afterwards. frameIndex_ drives progress and completion, and is also the divisor of the final
 * mean.
 */
#include <zerizizerid/denoise/capture_noise_print.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/denoise/detail/capture_transform.h>
#include <zerizizerid/denoise/detail/print_window.h>
#include <zerizizerid/framework/internal/progress.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dsp::nonoise {
namespace {

constexpr int kLowestFrameBound = 8;
// The frame count is stored in 16 bits, so no more frames are planned than it can hold.
constexpr int kHighestFrameBound = std::numeric_limits<std::int16_t>::max();
constexpr int kFramesPerWindow = 3;
constexpr int kShortestHop = 3;

}  // namespace

CaptureNoisePrint::CaptureNoisePrint(const NONOISE* p)
    : hop_(p->fftSize), transform_(std::make_unique<denoise::CaptureTransform>(PrintWindow(p->fftSize))) {
    CopyNoNoise(p, &record_, true);
    record_.frameCount = 0;
}

CaptureNoisePrint::~CaptureNoisePrint() {
    FreeArrays(&record_);
}

bool CaptureNoisePrint::SetSelection(long long /*start*/, long long length) {
    // The last frame needs N samples of its own, so only the rest is divided into hops. With N =
    // 4096, a length of 44100 and a maxFrames of 1000, span is 40004, 29 steps of 1365 fit, and
    // hop_ becomes 1379. The 29th frame ends at 28 * 1379 + 4096 = 42708, inside the selection.
    const long long span = std::max(length, 0LL) - record_.fftSize;
    const long long fitting = (span - 1) / std::max(record_.fftSize / kFramesPerWindow, 1);
    const int bound = std::clamp<int>(record_.maxFrames, kLowestFrameBound, kHighestFrameBound);
    frameTotal_ = std::clamp<long long>(fitting, 1, bound);
    hop_ = span / frameTotal_;
    // A length below N makes span, and with it hop_, negative, so it is refused here too.
    return hop_ >= kShortestHop;
}

int CaptureNoisePrint::GetDesiredBlockSize() const {
    return static_cast<int>(std::clamp<long long>(hop_, record_.fftSize, std::numeric_limits<int>::max()));
}

bool CaptureNoisePrint::IsCompleted() const {
    return frameIndex_ >= frameTotal_;
}

float CaptureNoisePrint::GetProgress() const {
    return ProgressPercent(frameIndex_, frameTotal_);
}

void CaptureNoisePrint::Start(float* result) {
    ResetStatistics(std::numeric_limits<float>::max());
    frameIndex_ = 0;
    record_.frameCount = 0;
    DSPAnalyzer::Start(result);
}

long long CaptureNoisePrint::Analyze(float** buffers, int /*channels*/, int frames) {
    const kivaccelerate::DenormalGuard guard;
    if (record_.fftSize > 0)
        for (int c = 0; c < record_.channels; ++c) addtolevels(c, buffers[c], frames);
    ++frameIndex_;
    record_.frameCount = static_cast<std::int16_t>(std::min<long long>(frameIndex_, kHighestFrameBound));
    return hop_;
}

void CaptureNoisePrint::Done() {
    // Without a frame the minima would still be the largest float, and the mean would divide zero
    // by zero.
    if (frameIndex_ == 0)
        ResetStatistics(0);
    else if (record_.fftSize > 0)
        for (int c = 0; c < record_.channels; ++c) scaleResult(record_.noisePrint[c]);
    DSPAnalyzer::Done();
}

void CaptureNoisePrint::addtolevels(int channel, const float* samples, int frames) {
    const std::span<const double> power = transform_->Power(samples, frames);
    const double scale = PrintScale(record_.fftSize);
    double* sum = record_.noisePrint[channel];
    double* minimum = record_.binMin[channel];
    double* maximum = record_.binMax[channel];
    for (std::size_t bin = 0; bin < power.size(); ++bin) {
        const double magnitude = std::sqrt(power[bin]) * scale;
        sum[bin] += power[bin];
        minimum[bin] = std::min(minimum[bin], magnitude);
        maximum[bin] = std::max(maximum[bin], magnitude);
    }
    record_.dcMin[channel] = minimum[0];
    record_.dcMax[channel] = maximum[0];
}

// Turns summed power into a root mean square. Powers 1 and 49 from two frames give sqrt(50 / 2) =
// 5 before scaling, between a minimum of 1 and a maximum of 7. A second pass would take the root
// again.
void CaptureNoisePrint::scaleResult(double* values) const {
    const double scale = PrintScale(record_.fftSize);
    for (int bin = 0; bin <= record_.fftSize / 2; ++bin)
        values[bin] = std::sqrt(values[bin] / static_cast<double>(frameIndex_)) * scale;
}

void CaptureNoisePrint::ResetStatistics(double minimum) {
    for (int c = 0; c < record_.channels; ++c) {
        std::fill_n(record_.noisePrint[c], record_.fftSize, 0.0);
        std::fill_n(record_.binMin[c], record_.fftSize, minimum);
        std::fill_n(record_.binMax[c], record_.fftSize, 0.0);
        record_.dcMin[c] = minimum;
        record_.dcMax[c] = 0;
    }
}

}  // namespace dsp::nonoise
