/*
 * Measures the largest magnitude that a signal reaches at and between its samples, by tracking the
 * input as it stands and again after upsampling by 2, 4 or 8. Init() picks the factor, designs the
 * filter and sizes the buffer. Process() then admits, tracks and upsamples piece by piece, and
 * moves on the frame count from which positions are reckoned. Resample() runs the same filter but
 * leaves the reading and the frame count alone.
 */
#include <zerizizerid/loudness/true_peak.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/cosine_windows.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/pieces.h>
#include <zerizizerid/utils/detail/windowed_sinc.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>
#include <numeric>

namespace dsp {
namespace {

constexpr int kFilterDelay = 35;
// The odd count puts the middle tap exactly kFilterDelay oversampled samples in, so the delay is a
// whole number of them.
constexpr int kTapCount = 2 * kFilterDelay + 1;
constexpr double kCutoffCyclesPerFrame = 0.48;
constexpr float kSmallestPeak = 1e-15f;

unsigned long long FactorFor(int sampleRate) {
    if (sampleRate <= 24000) return 8;
    return sampleRate < 96000 ? 4 : 2;
}

/// A Hann-windowed sinc whose gain at DC makes up for the zeros between the input samples.
std::array<float, kTapCount> DesignImageFilter(double factor) {
    using std::numbers::pi;
    std::array<double, kTapCount> shape;
    for (int n = 0; n < kTapCount; ++n) {
        const double window = detail::HannAt(pi * n / kFilterDelay);
        // The cutoff is relative to the input rate, hence the division: at a factor of 4 it is
        // 0.12 cycles per oversampled sample.
        shape[n] = window * detail::Sinc(2 * pi * kCutoffCyclesPerFrame / factor * (n - kFilterDelay));
    }
    const double sum = std::accumulate(shape.begin(), shape.end(), 0.0);
    std::array<float, kTapCount> taps;
    // The taps add up to the factor. At 4, one tap in four meets an input sample and the others
    // meet zeros, which leaves an average gain of 1.
    for (int n = 0; n < kTapCount; ++n) taps[n] = static_cast<float>(shape[n] / sum * factor);
    return taps;
}

}  // namespace

void TruePeak::Init(unsigned long long maxFrames, int sampleRate) {
    constexpr dsp::detail::FormatRange kFormats{};
    if (!kFormats.HasRate(sampleRate) || !kFormats.HasMaximum(maxFrames)) return;
    factor_ = FactorFor(sampleRate);
    const unsigned long long pieceFrames = detail::PieceRoom(maxFrames);
    oversampled_.resize(pieceFrames * factor_);
    ordinary_.Reserve(1, pieceFrames);
    upsampler_.emplace(factor_, 1, DesignImageFilter(static_cast<double>(factor_)));
    framesSeen_ = 0;
    peak_ = 0;
    peakPosition_ = 0;
}

void TruePeak::Process(const float* in, unsigned long long frames) {
    const kivaccelerate::DenormalGuard guard;
    // The oversampled buffer holds one maximum block, so a longer one is measured in pieces.
    const unsigned long long largest = oversampled_.size() / factor_;
    detail::ForEachPiece(frames, largest, [&](unsigned long long first, unsigned long long pieceFrames) {
        const std::span<const float> piece = ordinary_.Admit({in + first, pieceFrames});
        TrackPeak(piece, 1);
        upsampler_->Process(pieceFrames, piece.data(), oversampled_.data());
        TrackPeak({oversampled_.data(), pieceFrames * factor_}, factor_);
        // Advances only after both calls of TrackPeak(), which take it as the frame number of the
        // piece's first value.
        framesSeen_ += pieceFrames;
    });
}

void TruePeak::Resample(const float* in, unsigned long long frames, float* out) {
    detail::ConvertOrdinary(in, out, frames, [this](const float* piece, float* oversampled, auto count) {
        detail::ResampleAdmitted(*this, piece, count, oversampled);
        return count * factor_;
    });
}

void detail::ResampleAdmitted(TruePeak& meter, const float* in, unsigned long long frames, float* out) {
    assert(meter.upsampler_);
    const kivaccelerate::DenormalGuard guard;
    meter.upsampler_->Process(frames, in, out);
}

unsigned long long TruePeak::GetLatency() const {
    return kFilterDelay;
}

void TruePeak::GetPeakValue(float& peakDb, long long& position) const {
    peakDb = GainToDb(std::max(kSmallestPeak, peak_));
    position = peakPosition_;
}

void TruePeak::FreeFIR() {
    upsampler_.reset();
}

void TruePeak::TrackPeak(std::span<const float> values, unsigned long long valuesPerFrame) {
    const float largest = kivaccelerate::utility::MaxAbs(values.size(), values.data());
    // A later peak of equal height leaves the earlier position in place.
    if (largest <= peak_) return;
    const auto crest = std::ranges::find_if(values, [largest](float x) { return std::abs(x) == largest; });
    const auto index = static_cast<unsigned long long>(crest - values.begin());
    peak_ = largest;
    // With 480 frames seen and 4 values per frame, index 10 falls in frame 480 + 10 / 4 = 482.
    peakPosition_ = static_cast<long long>(framesSeen_ + index / valuesPerFrame);
}

}  // namespace dsp
