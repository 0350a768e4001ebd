/*
 * Analyzes each incoming frame into a spectrum, queues it behind the one already held, and
 * resynthesizes the held one after its channel's detector has worked on it in place. The first
 * call after construction or Reset() has nothing to give back, so it returns silence and only
 * fills the queue. From then on, each call puts out one spectrum and keeps the newest for the
 * next.
 */
#include <zerizizerid/declick/detail/reduction/click_suppressor.h>

#include <zerizizerid/declick/detail/reduction/sizes.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace dsp::clickreduction {
namespace {

// Squares of the values kept are at least 2^-68, well inside the normal range of a float.
constexpr float kSmallestKeptValue = 0x1p-34f;

constexpr std::size_t kFloorPeriod = 256;
constexpr float kHighFloor = 2e-10f;
constexpr float kLowFloor = 1e-10f;

}  // namespace

ClickSuppressor::ClickSuppressor(float sampleRate, unsigned channels, unsigned frameSize)
    : fftSize_(GetFFTSizeForSampleRate(sampleRate)),
      spectra_(static_cast<int>(channels), static_cast<int>(2 * SpectrumFloats())),
      floors_(kFloorPeriod + SpectrumFloats() / 2) {
    assert(frameSize == fftSize_ / kHopsPerTransform);
    const auto hop = static_cast<int>(frameSize);
    filterbank_.Init(static_cast<int>(channels), SaturatingCast(sampleRate), hop, static_cast<int>(fftSize_),
                     hop);
    // At 48000 Hz both sizes are 256, so detection is on. At 62000 Hz they are 512 and 256, and
    // the audio passes without it.
    if (GetDetectionSizeForSampleRate(sampleRate) == fftSize_)
        detectors_.assign(channels, ClickDetector(sampleRate, fftSize_));
    for (std::size_t i = 0; i < floors_.size(); ++i)
        floors_[i] = i % kFloorPeriod < kFloorPeriod / 2 ? kHighFloor : kLowFloor;
}

void ClickSuppressor::Process(const float* const* in, unsigned frames, float* const* out) {
    assert(frames == fftSize_ / kHopsPerTransform);
    filterbank_.Analyze(in, static_cast<int>(frames), spectra_.GetPointer(), 0,
                        static_cast<int>(spectra_.GetTotal()));
    spectra_.AddTotal(SpectrumFloats());
    if (phase_ == Phase::kEmpty) {
        // This has to follow the analysis, since writing to `out` may overwrite `in`.
        for (int c = 0; c < spectra_.GetNumChannels(); ++c) std::fill_n(out[c], frames, 0.0f);
        phase_ = Phase::kHoldingFirstFrame;
        return;
    }

    FlushTinyValues();
    Detect(0);
    // The second frame of a stream is examined twice: now, and again when its turn comes.
    if (phase_ == Phase::kHoldingFirstFrame) Detect(SpectrumFloats());
    phase_ = Phase::kRunning;

    filterbank_.Synthesize(out, static_cast<int>(frames), spectra_.GetPointer(), 0, 0);
    // Drops the spectrum just synthesized and brings the newest to offset 0, where the next call
    // expects it.
    spectra_.ShiftAll(SpectrumFloats());
}

void ClickSuppressor::Reset() {
    filterbank_.Reset();
    spectra_.Reset();
    for (ClickDetector& detector : detectors_) detector.Reset();
    floorCounter_ = 0;
    phase_ = Phase::kEmpty;
}

void ClickSuppressor::FlushTinyValues() {
    for (int c = 0; c < spectra_.GetNumChannels(); ++c)
        for (float& value : spectra_.GetChannel(c)) value = std::abs(value) < kSmallestKeptValue ? 0 : value;
}

void ClickSuppressor::Detect(unsigned offset) {
    for (std::size_t c = 0; c < detectors_.size(); ++c) {
        detectors_[c].Process(spectra_.GetPointer()[c] + offset, floors_.data() + floorCounter_);
        // Wraps at 256, the period of the floors. With 129 bins, successive detector calls start
        // at 0, 129 and 2, so a bin does not keep the same floor.
        floorCounter_ = static_cast<std::uint8_t>(floorCounter_ + SpectrumFloats() / 2);
    }
}

}  // namespace dsp::clickreduction
