/*
 * Runs the envelope warper over a stream by windowed, overlapping transforms. Process() copies
 * each block into an input ring, transforms every frame that is now complete, adds the results up
 * in an output ring, and hands out audio that lags the input by one transform length. The channels
 * share the frame position and the scratch buffers, but each has its own warper.
 */
#include <zerizizerid/stretch/zavor/detail/formant.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/rounding.h>

#include <cmath>

namespace dsp::stretch::zavor {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kFrameSeconds = 0.06f;
constexpr int kOverlap = 4;

}  // namespace

int Formant::FftSizeFor(float sampleRate) {
    // At 48000 Hz the frame is 2880 samples, and 1.5 times that is 4320, so the size becomes 8192
    // and the hop 2048.
    int size = 128;
    while (size < 1.5f * RoundHalfUp(kFrameSeconds * sampleRate)) size *= 2;
    return size;
}

Formant::Formant(unsigned channels, float sampleRate, Frames maxFrames)
    : fftSize_(FftSizeFor(sampleRate)),
      hop_(fftSize_ / kOverlap),
      window_(fftSize_),
      frame_(fftSize_),
      spectrum_(fftSize_ + 2),
      block_(maxFrames),
      warpers_(channels, EnvelopeWarper(sampleRate, fftSize_, hop_)),
      input_(channels, fftSize_ + maxFrames),
      output_(channels, fftSize_ + maxFrames),
      frameStart_(hop_ - fftSize_) {
    fft_.SetSize(fftSize_);

    // The window is applied twice, so it is its squares that must overlap to 1.
    AudioProcessor::HanningWindow(window_.data(), fftSize_, AudioProcessor::kUnscaled, 1);
    // Squares that sum to one hop add up to 1 at each sample once frames repeat every hop.
    const auto scale = static_cast<float>(std::sqrt(hop_ / vec::SumOfSquares(fftSize_, window_.data())));
    vec::MulConstant_InPlace(fftSize_, window_.data(), scale);
}

void Formant::Process(const TimelineRing& in, TimelineRing& out, Frames position, Frames count, float ratio) {
    const auto channels = static_cast<unsigned>(warpers_.size());
    for (unsigned channel = 0; channel < channels; ++channel) {
        in.Read(channel, position, count, block_.data());
        input_.Write(channel, written_, count, block_.data());
    }

    // Until a frame from position 0 has been made in an earlier call, the fundamental may jump
    // freely to its first value.
    const bool hasOutput = frameStart_ > 0;
    for (; frameStart_ + fftSize_ <= written_ + count; frameStart_ += hop_) {
        for (unsigned channel = 0; channel < channels; ++channel) ProcessFrame(channel, ratio, hasOutput);
    }

    // The first fftSize_ frames precede the input. With 8000 written, a size of 8192 and a count
    // of 512, 192 are cleared.
    const Frames silent = std::clamp<Frames>(fftSize_ - written_, 0, count);
    for (unsigned channel = 0; channel < channels; ++channel) {
        output_.Read(channel, written_ - fftSize_, count, block_.data());
        std::fill_n(block_.begin(), silent, 0.0f);
        out.Write(channel, position, count, block_.data());
    }
    written_ += count;
}

void Formant::ProcessFrame(unsigned channel, float ratio, bool glide) {
    input_.Read(channel, frameStart_, fftSize_, frame_.data());
    vec::Mul_InPlace(fftSize_, window_.data(), frame_.data());
    fft_.Forward(frame_.data(), spectrum_.data());
    warpers_[channel].ProcessFrame({kivaccelerate::AsComplex(spectrum_.data()), spectrum_.size() / 2}, ratio,
                                   glide);
    fft_.Inverse(spectrum_.data(), frame_.data());
    vec::Mul_InPlace(fftSize_, window_.data(), frame_.data());

    // Only the last hop is new ground: it must be overwritten, because the ring still holds old
    // audio there.
    const int overlapped = fftSize_ - hop_;
    output_.Add(channel, frameStart_, overlapped, frame_.data(), 1);
    output_.Write(channel, frameStart_ + overlapped, hop_, frame_.data() + overlapped);
}

}  // namespace dsp::stretch::zavor
