/*
 * Turns the spectra of one frame into samples and adds them to the output ring. Process() first
 * clears the part of the ring that the frame newly reaches, then inverts a channel's spectrum,
 * splits it into a low and a high part, windows both and adds their sum at the output position.
 * The channels take turns in the same scratch buffers, so one has to reach the ring before the
 * next is inverted. The mark up to which the ring was cleared is common to the channels.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/frame_synthesizer.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/buffering/internal/ring_region.h>
#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kSplitSeconds = 1.5e-5f;

/// A decay of 24 time constants is far below the rounding of a float.
constexpr float kSettlingTimeConstants = 24;

constexpr float kOverlapGain = 0.4f;

float ModeGain(const FrameGeometry& geometry) {
    constexpr std::array kMultibandGains{1.15f, 1.3f, 1.05f, 1.1f};
    constexpr float kSingleBandGain = 1.15f;
    if (geometry.IsSingleBand()) return kSingleBandGain;
    // Multiband modes past the table take its last gain, so modes 3 to 9 share 1.1.
    return kMultibandGains[std::min<std::size_t>(geometry.mode, kMultibandGains.size() - 1)];
}

}  // namespace

void FrameSynthesizer::Init(const Frame& frame, const AnalysisWindows& analysisWindows, float* const* ring,
                            int ringSize) {
    // UpdateWindows() below reads the stored geometry, so this comes first.
    geometry_ = frame.geometry;
    assert(ringSize >= geometry_.frameSize);
    referenceWindowLength_ = analysisWindows[1].length;
    UpdateWindows(frame);
    fft_.SetSize(geometry_.fftSize);
    bins_.assign(2 * geometry_.numBins, 0.0f);
    low_.resize(geometry_.fftSize);
    high_.resize(geometry_.fftSize);

    splitCoefficient_ = 1 - AudioProcessor::TimeToIirA(kSplitSeconds, geometry_.Rate());
    splitMemory_ = std::min(SaturatingCast(kSettlingTimeConstants / splitCoefficient_), geometry_.fftSize);
    ring_ = ring;
    ringSize_ = ringSize;
    writtenEnd_ = 0;
}

void FrameSynthesizer::UpdateWindows(const Frame& frame) {
    windows_.Update(geometry_, frame.hops.synthesisHop, frame.timeRatio);
}

void FrameSynthesizer::Process(const Frame& frame, std::span<const ChannelSpectrum> spectra) {
    // The ring still holds samples from a lap ago, to which this frame must not be added.
    ClearUpTo(frame.outputPos + geometry_.halfFrameSize);
    float* const low = &low_[geometry_.fftSize / 2];
    float* const high = &high_[geometry_.fftSize / 2];
    const int highHalf = windows_.high.length / 2;

    for (std::size_t c = 0; c < spectra.size(); ++c) {
        Invert(spectra[c]);
        SplitLowAndHigh();
        ApplyWindow(windows_.low, frame.outputPos, low);
        ApplyWindow(windows_.high, frame.outputPos, high);
        // AddToRing() reads only the low buffer, so the high part has to be merged into it.
        vec::Add_InPlace(windows_.high.length, high - highHalf, low - highHalf);
        AddToRing(ring_[c], frame.outputPos, Gain(frame));
    }
}

void FrameSynthesizer::ClearUpTo(std::int64_t end) {
    // An end that was reached before changes nothing, so frames already added there survive.
    if (end <= writtenEnd_) return;
    // One lap silences the whole ring, however long the gap is.
    const std::int64_t count = std::min<std::int64_t>(end - writtenEnd_, ringSize_);
    const detail::RingRegion region(PositiveModulo(writtenEnd_, ringSize_), count, ringSize_);
    for (int c = 0; c < geometry_.numChannels; ++c) region.Zero(ring_[c]);
    writtenEnd_ = end;
}

/// Leaves the whole frame in both parts. The bins from the limit on are never written, and so stay 0.
void FrameSynthesizer::Invert(const ChannelSpectrum& spectrum) {
    vec::PolarToCart(geometry_.binLimit, spectrum.magnitude.data(), spectrum.synthesisPhase.data(),
                     kivaccelerate::AsComplex(bins_.data()));
    fft_.Inverse(bins_.data(), high_.data());
    // The inverse transform has the frame's centre at index 0; the rotation brings it to the
    // middle, where the windows expect it.
    std::rotate_copy(high_.begin(), high_.begin() + geometry_.fftSize / 2, high_.end(), low_.begin());
    std::ranges::copy(low_, high_.begin());
}

/// Only as far out as the windows will let anything through.
void FrameSynthesizer::SplitLowAndHigh() {
    const int centre = geometry_.fftSize / 2;
    const int lowHalf = windows_.low.length / 2;
    // The filter needs room to settle outside the low window. With a low half of 512, a memory of
    // 96 and a centre of 1024, the forward pass covers 416 to 1631, and the backward pass runs
    // from 1631 down to 512.
    const int reach = std::min(lowHalf + splitMemory_, centre);
    const auto forward = std::span{low_}.subspan(centre - reach, 2 * reach);
    const auto backward = forward.last(reach + lowHalf);
    SmoothOnePole(forward.begin(), forward.end(), splitCoefficient_);
    // Running the filter a second time in the other direction cancels the delay of the first pass,
    // so that the low part stays aligned with the frame it is subtracted from.
    SmoothOnePole(backward.rbegin(), backward.rend(), splitCoefficient_);

    const int first = centre - windows_.high.length / 2;
    // The high buffer still holds the whole frame, so the two parts add up to it again before
    // windowing.
    vec::Sub(windows_.high.length, &high_[first], &low_[first], &high_[first]);
}

/// Fewer frames overlap at the start of the stream, so its first half window is raised, from twice the level.
void FrameSynthesizer::ApplyWindow(const FrameWindow& window, std::int64_t outputPos, float* centre) const {
    const int half = window.length / 2;
    vec::Mul_InPlace(window.length, &window.samples[geometry_.halfFrameSize - half], centre - half);
    // The factor falls from 2 at position 0 through about 1.29 at a third of the half window
    // towards 1 at its end. Once the frame's centre is a whole window length into the stream, the
    // loop does not run.
    for (std::int64_t position = std::max<std::int64_t>(0, outputPos - half); position < half; ++position) {
        const auto angle = static_cast<float>(static_cast<double>(position) * (std::numbers::pi / 2) / half);
        centre[position - outputPos] *= 2 - std::sqrt(std::sin(angle));
    }
}

/// The hops on either side of the frame, against the length that analysis and synthesis window have together.
float FrameSynthesizer::Gain(const Frame& frame) const {
    const std::int64_t length = windows_.low.length;
    // Two windows of 1024 samples give a joint length of 512. Hops of 256 on both sides then make
    // the quotient below 1, and in mode 0 the gain is 1.15 * 0.4 = 0.46.
    const std::int64_t jointLength = length * referenceWindowLength_ / (length + referenceWindowLength_);

    // A late change of ratio can make a hop of many seconds, but beyond a frame there is no overlap left to
    // lose.
    const auto counted = [&](std::int64_t hop) {
        return std::clamp<std::int64_t>(hop, -geometry_.frameSize, geometry_.frameSize);
    };
    const std::int64_t hops = counted(frame.plan.outputHop) + counted(frame.lastSynthesisHop);
    return ModeGain(geometry_) * kOverlapGain * static_cast<float>(hops) / static_cast<float>(jointLength);
}

void FrameSynthesizer::AddToRing(float* ring, std::int64_t outputPos, float gain) {
    const int half = windows_.low.length / 2;
    // At output position 100 with a half of 512, only 100 samples before the centre are used, and
    // the frame starts at position 0 of the stream.
    const int before = static_cast<int>(std::min<std::int64_t>(half, outputPos));
    const float* const samples = &low_[geometry_.fftSize / 2 - before];
    const int index = static_cast<int>(PositiveModulo(outputPos - before, ringSize_));
    const int count = before + half;
    // What does not fit before the end of the ring goes on at its start. One wrap is enough as
    // long as the window is no longer than the ring.
    const int head = std::min(count, ringSize_ - index);
    vec::AddProductConstant(head, samples, ring + index, gain);
    vec::AddProductConstant(count - head, samples + head, ring, gain);
}

}  // namespace dsp::stretch::dezido
