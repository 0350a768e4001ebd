#pragma once

#include <zerizizerid/convolution/detail/partition_layout.h>
#include <zerizizerid/convolution/detail/pending_output.h>
#include <zerizizerid/convolution/detail/pooled_fft.h>

namespace dsp::convolution::detail {

/// Convolves every input with every response over a PartitionLayout, in calls of any size.
class DoublingConvolver {
public:
    DoublingConvolver(std::size_t numInputs, std::size_t numResponses, unsigned minLog2, unsigned maxLog2);
    // The table of ProcessFirstResponse() points into the object's own spare rows.
    DoublingConvolver(const DoublingConvolver&) = delete;
    DoublingConvolver& operator=(const DoublingConvolver&) = delete;

    /// Lays out partitions for `numTaps` and resets. Storage grows to the longest layout so far and stays.
    void SetLength(std::size_t numTaps);

    /// Takes one array for each response, of the length last set. Plans transforms of its own.
    void LoadResponses(const float* const* taps);

    void Reset();

    /// `io` is indexed [response][input].
    void Process(std::size_t frames, float* const* const* io);

    /// `io` is indexed [input], and takes the first response. The others run on spare rows as they would on
    /// copies of the input, so that their state stays that of the same stream.
    void ProcessFirstResponse(std::size_t frames, float* const* io);

    std::size_t NumTaps() const { return numTaps_; }
    std::size_t NumInputs() const { return inputs_.size(); }
    std::size_t NumResponses() const { return tapSpectra_.size(); }
    std::size_t LargestAllowedPartition() const { return std::size_t{1} << maxLog2_; }

private:
    /// The way of one input through one response.
    struct Route {
        PendingOutput output;
        Spectrum delayedSum;
    };

    struct Input {
        Samples history;  // the block of the largest partition in use, as far as it has arrived
        Spectra delayLine;
        std::vector<Route> routes;  // [response]
    };

    void GrowStorage();
    void ApplyDirectPartition(float* const* const* io, std::size_t offset, std::size_t frames);
    void ApplyCompletedBlocks();
    void ApplyPartition(std::size_t partition);
    void AdvanceDelayLine();
    void AccumulateDelayed(std::size_t products);
    void CompleteDelayedBlock();

    unsigned minLog2_;
    unsigned maxLog2_;
    std::size_t numTaps_ = 0;
    PartitionLayout layout_;
    PooledFft fft_;
    Spectrum block_;
    Spectrum product_;
    std::vector<Spectra> tapSpectra_;  // [response][partition]
    std::vector<Input> inputs_;

    // For ProcessFirstResponse(): one chunk of the smallest partition for each input of each later response,
    // and the [response][input] table that points into them and into the caller's arrays.
    std::vector<Samples> spareRows_;
    std::vector<std::vector<float*>> spareTable_;
    std::vector<float* const*> routeTable_;

    std::size_t historyFill_ = 0;
    std::size_t newestSlot_ = 0;
    std::size_t productsDone_ = 0;
};

}  // namespace dsp::convolution::detail
