/*
 * Convolves a block segment by segment, with one spectrum for the whole response. Process() gets
 * each segment's spectrum from a partner or from Transform(), AddSegment() adds the product to the
 * channel's overlap buffer, and Emit() hands out the finished samples and moves the tail to the
 * front for the next block.
 */
#include <zerizizerid/convolution/detail/segment_convolver.h>

#include <cassert>

namespace dsp::convolution::detail {

SegmentConvolver::SegmentConvolver(const BlockFormat& format, std::size_t numTaps)
    : format_(format), numTaps_(numTaps), overlaps_(format.channels, Samples(numTaps + format.frames)) {
    // 100 taps give a transform of 256, which leaves segments of 156 samples, so a segment and its
    // tail fit without wrapping round.
    fft_.SetBlockFrames(numTaps);
    input_.resize(SpectrumFloats(fft_.Size()));
    product_.resize(input_.size());
    tapSpectra_.assign(format.responses, Spectrum(input_.size()));
}

void SegmentConvolver::LoadResponse(std::size_t response, std::span<const float> taps) {
    fft_.Forward(taps, tapSpectra_[response]);
}

void SegmentConvolver::KeepInputSpectra(bool keep) {
    const std::size_t segments = DivideRoundingUp(format_.frames, SegmentFrames());
    ResizeSpectra(keptSpectra_, keep ? format_.channels : 0, segments, fft_.Size());
}

void SegmentConvolver::Process(const float* const* in, std::size_t frames, float* const* out,
                               const SegmentConvolver* partner) {
    assert(frames <= format_.frames);
    const bool borrow = partner != nullptr && partner->CanLendTo(*this);
    for (std::size_t c = 0; c < format_.channels; ++c) {
        for (std::size_t segment = 0, start = 0; start < frames; ++segment, start += SegmentFrames()) {
            const std::size_t length = std::min(SegmentFrames(), frames - start);
            const Spectrum& input =
                borrow ? partner->keptSpectra_[c][segment] : Transform({in[c] + start, length}, c, segment);
            AddSegment(input, c, start, length);
        }
        // Runs after every segment of the channel has been read, so `out` may be `in`.
        Emit(c, frames, out[c]);
    }
}

bool SegmentConvolver::CanLendTo(const SegmentConvolver& other) const {
    // Equal tap counts give equal segment and transform sizes; a format with at least as many
    // frames has enough segments.
    return keptSpectra_.size() >= other.format_.channels && numTaps_ == other.numTaps_ &&
           format_.frames >= other.format_.frames;
}

const Spectrum& SegmentConvolver::Transform(std::span<const float> samples, std::size_t channel,
                                            std::size_t segment) {
    Spectrum& spectrum = keptSpectra_.empty() ? input_ : keptSpectra_[channel][segment];
    fft_.Forward(samples, spectrum);
    return spectrum;
}

void SegmentConvolver::AddSegment(const Spectrum& input, std::size_t channel, std::size_t start,
                                  std::size_t frames) {
    Multiply(input, tapSpectra_[format_.ResponseOf(channel)], product_);
    const float* result = fft_.Inverse(product_);
    float* overlap = overlaps_[channel].data() + start;
    // Only the first numTaps_ samples from `start` hold an earlier tail. Beyond them lie leftovers
    // of older blocks, so the rest is copied over them instead of added.
    kivaccelerate::utility::Add_InPlace(numTaps_, result, overlap);
    std::copy_n(result + numTaps_, frames, overlap + numTaps_);
}

void SegmentConvolver::Emit(std::size_t channel, std::size_t frames, float* out) {
    float* overlap = overlaps_[channel].data();
    std::copy_n(overlap, frames, out);
    // The ranges overlap when `frames` is below numTaps_; copying from the front works because the
    // target starts before the source.
    std::copy(overlap + frames, overlap + frames + numTaps_, overlap);
}

}  // namespace dsp::convolution::detail
