#pragma once

#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/stretch/dezido/detail/transient/reassigned_spectrogram.h>

#include <array>

namespace dsp::stretch::dezido {

/// Measures how concentrated in time the recent energy of five frequency bands is, with frames of only 2 ms.
///
/// A band scores 0 when it is silent or empty and 1 when it is steady. A lone attack scores up to the
/// number of hops in the history, for as long as it stays in there. The level hardly matters. Each
/// channel's score is pulled half-way to the mean of all channels.
///
/// The history ends about 18 hops before the newest input sample, and starts out silent.
///
/// Call SetMode(), then Analyze() for each hop. Only SetMode() allocates. One thread at a time.
class MicroTransience {
public:
    static constexpr unsigned kNumBands = 5;

    /// Band b has the bins from entry b up to, but without, entry b + 1.
    using BandEdges = std::array<unsigned, kNumBands + 1>;

    /// The bins nearest to 0, 250, 1000, 4000 and 10000 Hz and the Nyquist frequency, in an FFT of any
    /// size. None lies beyond the Nyquist bin, which is in no band; low rates leave the top bands empty.
    static BandEdges BandEdgeBins(unsigned fftSize, float sampleRate);

    virtual ~MicroTransience() = default;

    /// Sets up and resets the detector. `historyLength` is in samples, and is rounded down to whole hops
    /// but to no less than one. A frame has at least 16 samples, however low the rate.
    void SetMode(unsigned numChannels, float sampleRate, unsigned historyLength);

    /// Forgets all input: the same as repeating the last SetMode(), but without allocating.
    void Reset();

    /// Takes GetHopSize() samples from input[channel], and writes kNumBands scores to output[channel],
    /// lowest band first. While input whose energy overflowed a float is in the history, the band counts
    /// as silent, so the scores are always finite.
    void Analyze(const float* const* input, float* const* output);

    /// In samples, a sixteenth of a frame: 1 at 8 kHz, 8 at 44.1 and 48 kHz, 16 at 96 kHz; 0 before
    /// SetMode().
    unsigned GetHopSize() const { return hopSize_; }

private:
    void ScoreChannel(unsigned channel, float* scores);
    void CoupleChannels(float* const* scores) const;

    unsigned numChannels_ = 0;
    unsigned hopSize_ = 0;
    BandEdges bandEdges_{};
    utility::ReassignedSpectrogram spectrogram_;
    DataTail columns_;

    /// A ring of band levels for each channel and band. The score does not depend on their order.
    DataTail histories_;
    unsigned historyPos_ = 0;

    /// A row of kNumBands for each channel.
    DataTail smoothedPeakedness_;
};

}  // namespace dsp::stretch::dezido
