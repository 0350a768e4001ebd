/*
 * Turns the input into one onset strength per hop and looks up the strongest near a given place.
 * Analyze() works out how many frames the new input completes, and has ComputeFlux() fill their
 * strengths and PickPeaks() zero all but the peaks. FindTransient() then reads the stored
 * strengths, where 0 means no transient.
 */
#include <zerizizerid/stretch/zavor/detail/transient_detector.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/framework/audio_processor.h>

#include <algorithm>

namespace dsp::stretch::zavor {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kShortestFrameSeconds = 0.004f;
constexpr Frames kFewestFrames = 4;
constexpr float kFluxScale = 10;
constexpr float kNeighbourhoodSeconds = 0.09f;
constexpr float kThreshold = 0.55f;
constexpr float kEndOfSoundStrength = 100;

// Powers of two from 16 up: 44100 Hz asks for 176.4 samples and gets 256, which makes the hop 128.
int FrameSizeFor(float sampleRate) {
    int size = 16;
    while (size < kShortestFrameSeconds * sampleRate) size *= 2;
    return size;
}

}  // namespace

TransientDetector::TransientDetector(const Sound& sound)
    : sound_(sound),
      hop_(FrameSizeFor(sound.sampleRate) / 2),
      window_(2 * hop_),
      frame_(2 * hop_),
      spectrum_(2 * (hop_ + 1)),
      levels_(hop_ + 1),
      previousLevels_(hop_ + 1),
      transients_(std::max(sound.length / hop_, kFewestFrames)) {
    fft_.SetSize(2 * hop_);
    AudioProcessor::HanningWindow(window_.data(), 2 * hop_, AudioProcessor::kUnitMean, 1);
}

void TransientDetector::Analyze(const InputRing& input, Frames count) {
    leftover_ += count;
    // A frame is two hops long, so one hop stays back for the next frame until the sound is
    // complete. With a hop of 128, 512 waiting samples make 3 frames and leave 128.
    const Frames overlap = input.HasWholeSound() ? 0 : hop_;
    const Frames frames =
        std::clamp<Frames>((leftover_ - overlap) / hop_, 0, std::ssize(transients_) - onsetFrames_);
    if (frames == 0) return;

    const std::span batch = std::span{transients_}.subspan(onsetFrames_, frames);
    ComputeFlux(input, batch);
    PickPeaks(batch);
    // This must follow PickPeaks(), or the mark would suppress real onsets near the end of the
    // sound.
    if (input.HasWholeSound()) batch.back() = kEndOfSoundStrength;
    onsetFrames_ += frames;
    leftover_ -= frames * hop_;
}

void TransientDetector::ComputeFlux(const InputRing& input, std::span<float> batch) {
    const std::size_t bins = levels_.size();
    MeasureFrame(input, onsetFrames_);
    for (Frames frame = 1; frame < std::ssize(batch) - 1; ++frame) {
        levels_.swap(previousLevels_);
        MeasureFrame(input, onsetFrames_ + frame);
        // The old levels are used up here, so their buffer takes the result. The next swap hands
        // it to MeasureFrame() to be overwritten.
        float* const rise = previousLevels_.data();
        vec::Sub(bins, levels_.data(), previousLevels_.data(), rise);
        vec::Threshold_LT_InPlace(bins, rise, 0.0f);
        batch[frame] = kFluxScale * vec::Sum(bins, rise) / bins;
    }
}

void TransientDetector::MeasureFrame(const InputRing& input, Frames frame) {
    input.ReadMix(frame * hop_, sound_.length, frame_, spectrum_);
    vec::Mul_InPlace(frame_.size(), window_.data(), frame_.data());
    fft_.Forward(frame_.data(), spectrum_.data());
    vec::Magnitude(levels_.size(), kivaccelerate::AsComplex(spectrum_.data()), levels_.data());
    vec::Sqrt(levels_.size(), levels_.data(), levels_.data());
}

void TransientDetector::PickPeaks(std::span<float> batch) const {
    // At 44100 Hz with a hop of 128 the reach is 31 frames to either side.
    const auto reach = static_cast<Frames>(sound_.sampleRate * kNeighbourhoodSeconds / hop_ + 0.5f);
    const float threshold = kThreshold / sound_.properties.transientSensitivity;
    for (Frames frame = 0; frame < std::ssize(batch); ++frame) {
        const Frames first = std::max<Frames>(frame - reach, 0);
        const Frames end = std::min<Frames>(frame + reach + 1, std::ssize(batch));
        const bool isPeak = batch[frame] > threshold && batch[frame] >= vec::Max(end - first, &batch[first]);
        // Zeroing in place affects later frames: they are compared with what is left of the
        // earlier ones, but with the full strengths of those ahead.
        if (!isPeak) batch[frame] = 0;
    }
}

Frames TransientDetector::FindTransient(Frames from, Frames count) const {
    const Frames first = std::max<Frames>(from / hop_, 0);
    const Frames last = std::min<Frames>((from + count - 1) / hop_ + 1, std::ssize(transients_) - 1);
    if (last < first) return kNone;

    const auto strongest = std::max_element(transients_.begin() + first, transients_.begin() + last + 1);
    // Entry i stands for position hop_ * (i + 1), so with a hop of 128 entry 1 is at 256.
    const Frames position = hop_ * (strongest - transients_.begin() + 1);
    return *strongest > 0 && position >= from && position < from + count ? position : kNone;
}

}  // namespace dsp::stretch::zavor
