/*
 * Keeps a history of each channel and computes outputs for samples GetLatency() frames behind the
 * newest, so that a predictor can look both back and ahead of them. A block is taken in pieces,
 * and a piece in runs that end where the next analysis is due. An analysis fits one set of
 * coefficients per channel, and the runs up to the next one apply them in both directions of time.
 * StartNewStream() stores the format by which SetMode() sizes the buffers, so they must run in
 * that order.
 */
#include <zerizizerid/dynamics/excitation.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/dynamics/detail/limiter_math.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/detail/pieces.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace dsp {
namespace {

namespace vec = kivaccelerate::utility;

constexpr unsigned kShortestWindow = 8;
constexpr float kLongestWindowSeconds = 10;
constexpr unsigned kLowestOrder = 2;
constexpr unsigned kHighestOrder = 1024;
constexpr unsigned kLowestRetryOrder = 4;
constexpr float kLargestSoundCoefficient = 10;

unsigned WindowFrames(float sampleRate, float windowTime) {
    const float seconds = std::min(windowTime, kLongestWindowSeconds);
    return std::max(static_cast<unsigned>(detail::RoundedFrames(seconds, sampleRate)), kShortestWindow);
}

unsigned UsableOrder(unsigned order) {
    return std::clamp(order, kLowestOrder, kHighestOrder);
}

// The smaller error dominates: 1 and 0.01 give about 0.02, so a sample that either direction
// predicts well scores low. The guard makes two zeros give 0 instead of a NaN.
float HarmonicMean(float a, float b) {
    constexpr float kGuard = 1e-9f;
    return 2 * a * b / (a + kGuard + b);
}

}  // namespace

Excitation::Excitation() = default;
Excitation::Excitation(const Excitation&) = default;
Excitation& Excitation::operator=(const Excitation&) = default;
Excitation::~Excitation() = default;

void Excitation::StartNewStream(unsigned numChannels, float sampleRate, unsigned maxBlockSize) {
    if (!detail::FormatRange{}.Has(numChannels, sampleRate, maxBlockSize)) return;
    numChannels_ = numChannels;
    sampleRate_ = sampleRate;
    maxBlockSize_ = detail::PieceRoom(maxBlockSize);
    Reset();
}

void Excitation::SetMode(float windowTime, unsigned order, float hopTime) {
    // A NaN or an infinite time leaves what it sets as it was, or as short as can be.
    if (std::isfinite(windowTime)) windowFrames_ = WindowFrames(sampleRate_, windowTime);
    if (std::isfinite(hopTime)) hopFrames_ = detail::RoundedFrames(hopTime, sampleRate_);
    windowFrames_ = std::max(windowFrames_, kShortestWindow);
    // A hop of 0 would leave ProcessPiece() with runs of no frames, and its loop would never end.
    hopFrames_ = std::max<std::size_t>(hopFrames_, 1);
    order_ = UsableOrder(order);

    const auto channels = static_cast<int>(numChannels_);
    // The tail must cover the furthest look back: half a window for the autocorrelation or
    // `order_` frames for the past residual. A window of 1024 with order 32 needs 512 frames, with
    // order 600 it needs 600.
    history_.SetTailMode(channels, 0, static_cast<int>(GetLatency() + maxBlockSize_),
                         static_cast<int>(std::max(windowFrames_ / 2, order_)), true);
    filters_.SetMode(channels, 0, static_cast<int>(order_ + 1));
    reversedFilters_.SetMode(channels, 0, static_cast<int>(order_ + 1));
    autocorr_.SetMode(windowFrames_, order_, false);
    lpc_.ReserveMemory(order_);
    lags_.resize(order_ + 1);
    pastResidual_.resize(maxBlockSize_);
    futureResidual_.resize(maxBlockSize_);
    Reset();
}

void Excitation::Reset() {
    history_.Reset();
    // Counts the look-ahead as already present, which makes the first outputs precede the first
    // input by the latency. The countdown of 0 below forces a fit before any residual is written.
    history_.AddTotal(GetLatency());
    framesUntilAnalysis_ = 0;
}

unsigned Excitation::GetLatency() const {
    return std::max(order_, windowFrames_);
}

unsigned Excitation::GetLatencySafe(float sampleRate, float windowTime, unsigned order) {
    return std::max(UsableOrder(order), WindowFrames(sampleRate, windowTime));
}

void Excitation::Process(const float* const* in, unsigned count, float* const* excitation,
                         float* const* pastResidual, float* const* futureResidual, float* const* delayedInput,
                         unsigned inOffset, unsigned outOffset, unsigned delayedOffset) {
    ProcessPieces(count, {excitation, pastResidual, futureResidual, outOffset}, delayedInput, delayedOffset,
                  [&](unsigned first, unsigned frames) {
                      detail::AppendAdmitted(history_, in, frames, static_cast<int>(inOffset + first));
                  });
}

void detail::ProcessAdmitted(Excitation& predictor, const float* const* in, unsigned count,
                             float* const* excitation, float* const* pastResidual,
                             float* const* futureResidual, float* const* delayedInput, unsigned inOffset,
                             unsigned outOffset, unsigned delayedOffset) {
    predictor.ProcessPieces(count, {excitation, pastResidual, futureResidual, outOffset}, delayedInput,
                            delayedOffset, [&](unsigned first, unsigned frames) {
                                predictor.history_.Append(in, frames, static_cast<int>(inOffset + first));
                            });
}

template <class TakeIn>
void Excitation::ProcessPieces(unsigned count, const Outputs& outputs, float* const* delayedInput,
                               unsigned delayedOffset, TakeIn takeIn) {
    assert(hopFrames_ > 0);
    const kivaccelerate::DenormalGuard guard;
    // The history holds one maximum block behind the look-ahead, so a longer one is taken in pieces.
    detail::ForEachPiece(count, maxBlockSize_, [&](unsigned first, unsigned frames) {
        // The new frames must go in first, as they complete the look-ahead that this piece reads.
        takeIn(first, frames);
        const Outputs piece{outputs.excitation, outputs.pastResidual, outputs.futureResidual,
                            outputs.offset + first};
        ProcessPiece(frames, piece, delayedInput, delayedOffset + first);
    });
}

void Excitation::ProcessPiece(std::size_t frames, const Outputs& outputs, float* const* delayedInput,
                              std::size_t delayedOffset) {
    for (std::size_t done = 0; done < frames;) {
        // The countdown carries over between blocks, so the analysis points don't depend on block
        // sizes. With a hop of 100 and 30 frames left, a piece of 256 runs 30, 100, 100 and 26
        // frames, and leaves 74 for the next.
        if (framesUntilAnalysis_ == 0) Analyse(done);
        const std::size_t run = std::min(frames - done, framesUntilAnalysis_);
        WriteResiduals(
            done, run,
            {outputs.excitation, outputs.pastResidual, outputs.futureResidual, outputs.offset + done});
        framesUntilAnalysis_ -= run;
        done += run;
    }
    // Must come before the shift, which moves these frames into the tail.
    if (delayedInput)
        for (std::size_t c = 0; c < numChannels_; ++c)
            vec::Copy(frames, DelayedFrame(c, 0), delayedInput[c] + delayedOffset);
    history_.ShiftAll(static_cast<unsigned>(frames));
}

/// The sample for which output `frame` of the current block is due.
const float* Excitation::DelayedFrame(std::size_t channel, std::size_t frame) const {
    return history_.GetChannel(channel).data() + history_.GetTailSize() + frame;
}

void Excitation::Analyse(std::size_t frame) {
    for (std::size_t c = 0; c < numChannels_; ++c) {
        // The window is centred on the frame: half of it lies before, half from the frame onwards.
        autocorr_.GetAutocorr(DelayedFrame(c, frame) - windowFrames_ / 2, lags_.data(), order_, windowFrames_,
                              true);
        FitPredictor(filters_.GetChannel(c));
        std::ranges::reverse_copy(filters_.GetChannel(c), reversedFilters_.GetChannel(c).begin());
    }
    framesUntilAnalysis_ = hopFrames_;
}

/// Huge coefficients mean an ill-conditioned fit, whose residual would be mostly amplified rounding noise.
void Excitation::FitPredictor(std::span<float> filter) {
    unsigned order = order_;
    // Each retry lowers the order by an eighth and one more: 32, 27, 23, 20 and so on, down to 4.
    // Order 2 or 3 gets a single try. If none succeeds, the filter stays all zero, -1 included,
    // and so do the residuals.
    do {
        lpc_.LevinsonRecursion(order, lags_.data(), filter.data());
        filter[0] = -1;
        if (vec::MaxAbs(order + 1, filter.data()) <= kLargestSoundCoefficient) return;
        // Clears the longer fit, as a retry at a lower order leaves the coefficients above it in
        // place.
        vec::Zero(order + 1, filter.data());
        order -= order / 8 + 1;
    } while (order >= kLowestRetryOrder);
}

void Excitation::WriteResiduals(std::size_t first, std::size_t frames, const Outputs& outputs) {
    for (std::size_t c = 0; c < numChannels_; ++c) {
        const float* now = DelayedFrame(c, first);
        // Outputs the caller left out go to scratch buffers, which the channels reuse in turn; a
        // run never exceeds their size.
        float* past = outputs.pastResidual ? outputs.pastResidual[c] + outputs.offset : pastResidual_.data();
        float* future =
            outputs.futureResidual ? outputs.futureResidual[c] + outputs.offset : futureResidual_.data();
        // The reversed filter ends in the -1, which falls on the sample itself: with order 2,
        // past[i] is f[2] * x[i-2] + f[1] * x[i-1] - x[i]. The unreversed one starts with it and
        // reads the samples that follow. One fit serves both directions because autocorrelation is
        // the same in either.
        vec::SlidingDotProduct(frames, now - order_, order_ + 1, reversedFilters_.GetChannel(c).data(), past);
        vec::SlidingDotProduct(frames, now, order_ + 1, filters_.GetChannel(c).data(), future);

        float* out = outputs.excitation[c] + outputs.offset;
        for (std::size_t i = 0; i < frames; ++i)
            out[i] = HarmonicMean(std::abs(past[i]), std::abs(future[i]));
    }
}

}  // namespace dsp
