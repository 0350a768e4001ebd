/*
 * Convolves one block at a time in the frequency domain: each input block is transformed once,
 * kept in a ring of spectra, and multiplied by the partition that matches its age. A channel's
 * products gather in its sum, which Finish() turns into samples. The channels share newestSlot_,
 * so Advance() may run only after Finish() has stored the block of each channel.
 */
#include <zerizizerid/convolution/detail/delay_line_convolver.h>

#include <cassert>

namespace dsp::convolution::detail {

void DelayLineConvolver::Configure(const BlockFormat& format, std::size_t numTaps) {
    assert(format.frames > 0);
    format_ = format;
    numPartitions_ = std::max<std::size_t>(DivideRoundingUp(numTaps, format.frames), 1);
    newestSlot_ = 0;
    fft_.SetBlockFrames(format.frames);
    ResizeSpectra(tapSpectra_, format.responses, numPartitions_, fft_.Size());
    ResizeSpectra(inputSpectra_, format.channels, numPartitions_, fft_.Size());
    sums_.assign(format.channels, Spectrum(SpectrumFloats(fft_.Size())));
    overlaps_.resize(format.channels);
    for (Samples& overlap : overlaps_) overlap.resize(format.frames);
}

void DelayLineConvolver::LoadResponse(std::size_t response, std::span<const float> taps) {
    // Partitions past the end of the taps come out empty and load as silence, which overwrites a
    // longer response loaded before.
    for (std::size_t p = 0; p < numPartitions_; ++p)
        fft_.Forward(Partition(taps, p * format_.frames, format_.frames), tapSpectra_[response][p]);
}

void DelayLineConvolver::Reset() {
    newestSlot_ = 0;
    Clear(inputSpectra_);
    Clear(sums_);
    Clear(overlaps_);
}

void DelayLineConvolver::Process(const float* const* in, float* const* out) {
    for (std::size_t c = 0; c < format_.channels; ++c) ProcessChannel(c, in[c], out[c]);
    Advance();
}

void DelayLineConvolver::ProcessChannel(std::size_t channel, const float* in, float* out) {
    Accumulate(channel, 1, numPartitions_);
    Finish(channel, in, out);
}

void DelayLineConvolver::Accumulate(std::size_t channel, std::size_t first, std::size_t last) {
    const auto input = [&](std::size_t age) -> const Spectrum& {
        // With 4 slots and the newest at 1, age 3 reads slot (1 + 4 - 3) % 4 = 2. Adding
        // numPartitions_ first keeps the unsigned difference from wrapping.
        return inputSpectra_[channel][(newestSlot_ + numPartitions_ - age) % numPartitions_];
    };
    const auto taps = [&](std::size_t age) -> const Spectrum& {
        return tapSpectra_[format_.ResponseOf(channel)][age];
    };
    AccumulateProducts(first, last, input, taps, sums_[channel]);
}

void DelayLineConvolver::Finish(std::size_t channel, const float* in, float* out) {
    const std::size_t frames = format_.frames;
    fft_.Forward({in, frames}, inputSpectra_[channel][newestSlot_]);
    // Partition 0 has to wait for the spectrum just stored; until then the slot held a block that
    // has aged out.
    Accumulate(channel, 0, 1);
    const float* result = fft_.Inverse(sums_[channel]);
    Clear(sums_[channel]);

    float* overlap = overlaps_[channel].data();
    kivaccelerate::utility::Add(frames, result, overlap, out);
    std::copy_n(result + frames, frames, overlap);
}

void DelayLineConvolver::Advance() {
    newestSlot_ = (newestSlot_ + 1) % numPartitions_;
}

}  // namespace dsp::convolution::detail
