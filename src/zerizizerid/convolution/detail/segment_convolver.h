#pragma once

#include <zerizizerid/convolution/detail/block_format.h>
#include <zerizizerid/convolution/detail/spectra.h>

namespace dsp::convolution::detail {

/// Overlap-add convolution with the response in one piece, for blocks of any size up to the format's.
///
/// A block is cut into segments that fit the transform. Only the constructor and KeepInputSpectra()
/// allocate.
class SegmentConvolver {
public:
    SegmentConvolver(const BlockFormat& format, std::size_t numTaps);

    void LoadResponse(std::size_t response, std::span<const float> taps);
    void Reset() { Clear(overlaps_); }

    /// Whether the spectra of each block's segments are kept for other convolvers to use.
    void KeepInputSpectra(bool keep);

    /// `out` may be `in`. A `partner` that keeps spectra of the same shape, and has just processed this
    /// block, saves the forward transforms; `in` is then not read.
    void Process(const float* const* in, std::size_t frames, float* const* out,
                 const SegmentConvolver* partner);

private:
    std::size_t SegmentFrames() const { return fft_.Size() - numTaps_; }
    bool CanLendTo(const SegmentConvolver& other) const;
    const Spectrum& Transform(std::span<const float> samples, std::size_t channel, std::size_t segment);
    void AddSegment(const Spectrum& input, std::size_t channel, std::size_t start, std::size_t frames);
    void Emit(std::size_t channel, std::size_t frames, float* out);

    BlockFormat format_;
    std::size_t numTaps_;
    BlockFft fft_;
    Spectra tapSpectra_;                // [response]
    std::vector<Spectra> keptSpectra_;  // [channel][segment]; empty when none are kept
    Spectrum input_;
    Spectrum product_;
    std::vector<Samples> overlaps_;  // [channel]; between blocks only the first numTaps_ samples count
};

}  // namespace dsp::convolution::detail
