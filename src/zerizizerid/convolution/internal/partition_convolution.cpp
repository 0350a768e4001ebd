/*
 * Keeps a copy of the responses and runs the signal through a chain of stages built to fit them. A
 * change of format or of response shape goes through Rebuild(), which replaces the chain and loses
 * its signal state, while new taps of the same shape are loaded into the running chain. Both block
 * entry points share Convolve() and differ in whether the input is filtered for unusable samples
 * first.
 */
#include <zerizizerid/convolution/internal/partition_convolution.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/convolution/detail/stage.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/pieces.h>

namespace dsp::convolution {
namespace {

constexpr int kDefaultBlockSize = 4096;

// A response list is kept non-empty, because GetNumTaps() and Rebuild() read its first element.
std::vector<std::vector<float>> SilentResponse() {
    return {std::vector<float>(1)};
}

}  // namespace

PartitionConvolution::PartitionConvolution() : responses_(SilentResponse()) {
    // The call names the base class because this class's SetMode() refuses 0 channels. It records
    // the block size, and no stages exist until a real format arrives.
    AudioProcessor::SetMode(0, 0, kDefaultBlockSize);
}

// Defined here, where Stage is a complete type, as the unique_ptr to it requires.
PartitionConvolution::~PartitionConvolution() = default;

void PartitionConvolution::SetMode(int numChannels, int sampleRate, int maxBlockSize) {
    if (!dsp::detail::FormatRange{}.Has(numChannels, sampleRate, maxBlockSize)) return;
    // The maximum is kept as the blocks that it allows, so it is compared as such.
    if (numChannels == GetNumChannels() && sampleRate == GetSamplingRate() &&
        dsp::detail::UsableMaximum(maxBlockSize) == GetMaxBlockSize()) {
        Reset();
        return;
    }
    AudioProcessor::SetMode(numChannels, sampleRate, maxBlockSize);
    Rebuild();
}

void PartitionConvolution::Reset() {
    if (top_) top_->Reset();
}

// The filter's buffer is reserved in Rebuild() for the current channels and maximum block, so
// Convolve() calls it after its size check.
void PartitionConvolution::ProcessBlock(const float* const* in, int frames, float* const* out) {
    Convolve(in, frames, out, [this](const float* const* block, int count) {
        return ordinary_.Admit(block, static_cast<std::size_t>(GetNumChannels()),
                               static_cast<std::size_t>(count));
    });
}

template <class Admit>
void PartitionConvolution::Convolve(const float* const* in, int frames, float* const* out, Admit admit) {
    if (frames < 1) return;
    if (out == nullptr) out = const_cast<float* const*>(in);
    AudioProcessor::Process(in, frames, out);
    if (!top_) return;
    // A chain that needs whole blocks is rebuilt around the new size: with a maximum of 4096, a
    // call of 512 frames makes 512 the maximum and starts from silence. SetMode() may refuse the
    // size and keep the old maximum, which the next check catches.
    if (top_->NeedsWholeBlocks() && frames != GetMaxBlockSize())
        SetMode(GetNumChannels(), GetSamplingRate(), frames);
    // A block beyond the longest maximum is refused.
    if (frames > GetMaxBlockSize()) return;

    const kivaccelerate::DenormalGuard guard;
    // The partner's chain is looked up on each call, since a rebuild of the partner replaces it.
    top_->Process(admit(in, frames), static_cast<std::size_t>(frames), out,
                  partner_ != nullptr ? partner_->top_.get() : nullptr);
}

void PartitionConvolution::SetTaps(const float* const* taps, int numTaps, int numTapChannels) {
    // The comparison needs the old counts, so it comes before the responses are overwritten.
    // hasTaps_ keeps the built-in silent tap from passing for a loaded response: a first load of
    // one tap for one channel still rebuilds.
    const bool sameShape = hasTaps_ && numTaps == GetNumTaps() && numTapChannels == std::ssize(responses_);
    hasTaps_ = numTaps > 0 && numTapChannels > 0;
    if (hasTaps_) {
        responses_.resize(static_cast<std::size_t>(numTapChannels));
        for (std::size_t r = 0; r < responses_.size(); ++r) responses_[r].assign(taps[r], taps[r] + numTaps);
    } else {
        responses_ = SilentResponse();
    }
    if (sameShape)
        LoadResponses();
    else
        Rebuild();
}

void PartitionConvolution::SetStoreInputSpectra(bool store) {
    storeInputSpectra_ = store;
    if (top_) top_->KeepInputSpectra(store);
}

// Leaves no chain when there are no channels or no block size, and the other methods test for
// that. Partitioning and nesting options take effect here, as they are handed to the new chain.
void PartitionConvolution::Rebuild() {
    top_.reset();
    if (GetNumChannels() < 1 || GetMaxBlockSize() < 1) return;
    const detail::BlockFormat format{.channels = static_cast<std::size_t>(GetNumChannels()),
                                     .responses = responses_.size(),
                                     .frames = static_cast<std::size_t>(GetMaxBlockSize())};
    top_ = std::make_unique<detail::Stage>(format, responses_.front().size(), options_);
    // The new chain knows nothing of the earlier request to keep spectra, so it is repeated.
    top_->KeepInputSpectra(storeInputSpectra_);
    ordinary_.Reserve(format.channels, format.frames);
    LoadResponses();
}

void PartitionConvolution::LoadResponses() {
    if (!top_) return;
    for (std::size_t r = 0; r < responses_.size(); ++r) top_->LoadResponse(r, responses_[r]);
}

}  // namespace dsp::convolution

void dsp::detail::ProcessAdmitted(convolution::PartitionConvolution& convolver, const float* const* in,
                                  int frames, float* const* out) {
    convolver.Convolve(in, frames, out, [](const float* const* block, int) { return block; });
}
