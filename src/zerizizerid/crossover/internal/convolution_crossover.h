#pragma once

#include <zerizizerid/convolution/internal/partition_convolution.h>
#include <zerizizerid/filters/fir.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/framework/data_tail.h>

#include <vector>

namespace dsp::crossover {

/// Splits each channel into any number of linear-phase bands that add up to the delayed input.
///
/// Call SetPartitionedConvolution() if need be, SetMode() and Configure(); then ProcessBlock() or
/// ProcessBuffer(). The inherited Process() splits nothing. Every band but the last is convolved, and the
/// last is what remains of the input. A new object has one band, which is the input itself.
///
/// GetSystemDelay() is (firLength - 1) / 2, or 0 with one band. ProcessBlock() allocates nothing while the
/// block size holds. One thread at a time.
class Crossover : public AudioProcessor {
public:
    Crossover();
    ~Crossover() override;

    /// Partitioning, the default, is the cheaper way for blocks of one size, but a block of another size then
    /// clears the filters. Without it any block up to the maximum will do. The choice takes effect when
    /// Configure() next changes the band count.
    void SetPartitionedConvolution(bool partitioned) { partitionedConvolution_ = partitioned; }

    /// Keeps the filters and clears the history. It runs 1 Hz to 768 kHz, 1 to 1024 channels and maxima up to
    /// 2^20 frames (2^26 samples over all channels), and refuses any other format, keeping the one it had.
    void SetMode(int numChannels, int sampleRate, int maxBlockSize) override;

    void Reset() override;

    /// Writes band b of channel c to `output[c] + b * numFrames`. A null `output` stands for `input`, whose
    /// channels then need room for all the bands. A block above the maximum grows it, which clears the
    /// history, and one beyond 2^20 frames is ignored. A NaN, an infinity or a sample beyond 2^20 in
    /// magnitude counts as silence.
    virtual void ProcessBlock(const float* const* input, int numFrames, float* const* output);

    /// Designs the filters. `cutoffs` holds numBands - 1 ascending frequencies in Hz; a first one of 0.001 or
    /// less leaves band 0 silent. `sharpness` runs from 0 (the widest transitions) to 1 (brick walls).
    ///
    /// The call is ignored if `firLength` is above 1,000,000, or is below 2 with several bands.
    void Configure(int numBands, int firLength, const float* cutoffs, float sampleRate, float sharpness,
                   float kaiserBeta);

    /// Splits a whole signal and takes the delay out: frame i of band b goes to position i of
    /// `bandOutputs[b]`, which must have room and whose total is left alone. It carries on from the present
    /// history, feeds silence after the input, and allocates.
    void ProcessBuffer(const float* const* input, int numFrames, DataTail* bandOutputs);

private:
    std::size_t NumBands() const { return convolvers_.size() + 1; }
    int FilterDelay() const;
    void BuildConvolvers(std::size_t count);
    void ClearInputHistory();
    void ConvolveBands(int numFrames, float* const* output);
    void WriteLastBand(std::size_t numFrames, const float* delayedInput, float* bands) const;

    std::vector<convolution::PartitionConvolution> convolvers_;  ///< One for each band but the last.
    bool partitionedConvolution_ = true;
    DataTail inputHistory_;  ///< Its tail is the delay of the filters.
    std::vector<float*> bandPointers_;
    FIR fir_;
};

}  // namespace dsp::crossover
