#pragma once

#include <zerizizerid/convolution/detail/stage_plan.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <memory>
#include <vector>

namespace dsp::convolution {
class PartitionConvolution;

namespace detail {
class Stage;
}
}  // namespace dsp::convolution

namespace dsp::detail {
/// PartitionConvolution::ProcessBlock() for the processors that run the convolver as a stage of their own:
/// their signal, admitted already, is convolved as it is, however loud.
void ProcessAdmitted(convolution::PartitionConvolution& convolver, const float* const* in, int frames,
                     float* const* out);
}  // namespace dsp::detail

namespace dsp::convolution {

/// Convolves each channel with a long response, with no delay, in blocks of one fixed size.
///
/// Call SetMode() and SetTaps() in either order, then ProcessBlock() for each block; the inherited
/// Process() convolves nothing. The response is shared out among stages whose blocks double, and the work
/// of the deepest is spread over several calls. The block size starts at 4096 and the response as one tap
/// of 0. SetMode(), SetTaps() and SetStoreInputSpectra() allocate. One thread at a time.
class PartitionConvolution : public AudioProcessor {
public:
    PartitionConvolution();
    ~PartitionConvolution() override;

    /// Rebuilds the stages; with unchanged values it only resets them. It runs 1 Hz to 768 kHz, 1 to 1024
    /// channels and maxima up to 2^20 frames (2^26 samples over all channels), and refuses any other format,
    /// keeping the one it had.
    void SetMode(int numChannels, int sampleRate, int maxBlockSize) override;

    /// Clears the signal state and keeps the response.
    void Reset() override;

    /// Convolves one block; with a null `out` the result replaces the input. Below 1 frame it does nothing.
    /// A NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence.
    ///
    /// A response in one piece takes any block up to the maximum. Otherwise a block of another size
    /// becomes the new block size, which allocates and clears the signal state. A block beyond 2^20 frames
    /// is ignored.
    virtual void ProcessBlock(const float* const* in, int frames, float* const* out);

    /// Loads `numTapChannels` responses; channels beyond the last response share that one.
    ///
    /// With unchanged counts the sound in progress carries on and the new taps take over as each stage next
    /// runs. Other counts rebuild the stages. A count below 1 loads one tap of 0.
    void SetTaps(const float* const* taps, int numTaps, int numTapChannels);

    int GetNumTaps() const { return static_cast<int>(responses_.front().size()); }

    /// Whether the first stage may cut its taps into partitions of one block. On by default; applies
    /// from the next rebuild.
    void SetPartitionEnabled(bool enabled) { options_.partition = enabled; }

    /// Whether the later taps may go to stages with longer blocks. On by default; applies from the next
    /// rebuild. With this and partitioning off, the response stays in one piece whatever its length.
    void SetNestingEnabled(bool enabled) { options_.nest = enabled; }

    /// Keeps the spectra of each input block for the convolvers that have this one as their partner.
    void SetStoreInputSpectra(bool store);

    /// Takes the input spectra from `partner` in place of transforming the same input again; null ends that.
    ///
    /// The partner is borrowed. It must store its spectra, have the same block size, tap count and channel
    /// count, and process each block first. Only an unpartitioned first stage makes use of it.
    void SetPartner(const PartitionConvolution* partner) { partner_ = partner; }

private:
    friend void dsp::detail::ProcessAdmitted(PartitionConvolution&, const float* const*, int, float* const*);

    /// ProcessBlock(), with `admit(in, frames)` giving the input that the stages take in.
    template <class Admit>
    void Convolve(const float* const* in, int frames, float* const* out, Admit admit);
    void Rebuild();
    void LoadResponses();

    std::vector<std::vector<float>> responses_;
    detail::StageOptions options_;
    bool hasTaps_ = false;
    bool storeInputSpectra_ = false;
    const PartitionConvolution* partner_ = nullptr;
    dsp::detail::OrdinaryInput ordinary_;
    std::unique_ptr<detail::Stage> top_;  // null while there are no channels or no block size
};

}  // namespace dsp::convolution
