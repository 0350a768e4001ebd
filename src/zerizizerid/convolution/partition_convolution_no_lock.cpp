/*
 * Wraps a convolver with doubling partitions, adding the denormal guard and the silencing of
 * unusable samples around each run. The three ProcessInPlace() forms lead to the same stream
 * state, so they differ just in how the caller lays out its buffers.
 */
#include <zerizizerid/convolution/partition_convolution_no_lock.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/convolution/detail/doubling_convolver.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

namespace dsp::convolution {

PartitionConvolutionNoLock::PartitionConvolutionNoLock(unsigned maxTaps, unsigned numInputs,
                                                       unsigned numOutputs, unsigned minPartitionLog2,
                                                       unsigned maxPartitionLog2)
    : convolver_(std::make_unique<detail::DoublingConvolver>(numInputs, numOutputs, minPartitionLog2,
                                                             maxPartitionLog2)) {
    // Setting the full length first makes the storage grow here; SetTaps() then shortens the
    // response to one tap of 1, which passes the input through.
    convolver_->SetLength(maxTaps);
    const float unitTap = 1.0f;
    // All outputs point at the same local tap, and the temporary pointer array lives until the
    // call returns.
    SetTaps(1, std::vector<const float*>(numOutputs, &unitTap).data(), false, false);
}

PartitionConvolutionNoLock::~PartitionConvolutionNoLock() = default;

// A changed count goes through SetLength() whatever `keepState` says, so state can carry on just
// between responses of equal length. The taps are loaded last, into partitions that already fit
// them.
void PartitionConvolutionNoLock::SetTaps(unsigned numTaps, const float* const* taps, bool keepState, bool) {
    if (numTaps != GetNumTaps())
        convolver_->SetLength(numTaps);
    else if (!keepState)
        Reset();
    convolver_->LoadResponses(taps);
}

void PartitionConvolutionNoLock::Reset() {
    convolver_->Reset();
}

void PartitionConvolutionNoLock::ProcessInPlace(unsigned frames, float* const* const* io) {
    const kivaccelerate::DenormalGuard guard;
    // Each response's buffers are checked, not just the first: the leading taps read io[o][i], the
    // later ones io[0][i].
    for (std::size_t response = 0; response < convolver_->NumResponses(); ++response)
        dsp::detail::SilenceBadSamples(io[response], convolver_->NumInputs(), frames);
    convolver_->Process(frames, io);
}

void PartitionConvolutionNoLock::ProcessInPlace(unsigned frames, float* const* io) {
    const kivaccelerate::DenormalGuard guard;
    dsp::detail::SilenceBadSamples(io, convolver_->NumInputs(), frames);
    // With one response, the address of `io` serves as a list of one output, so the general form
    // applies.
    if (convolver_->NumResponses() == 1)
        convolver_->Process(frames, &io);
    else
        convolver_->ProcessFirstResponse(frames, io);
}

void PartitionConvolutionNoLock::ProcessInPlace(unsigned frames, float* buffer) {
    // One buffer holds one input, and the others would be read from beyond it.
    if (convolver_->NumInputs() != 1) return;
    ProcessInPlace(frames, &buffer);
}

unsigned PartitionConvolutionNoLock::GetNumTaps() const {
    return static_cast<unsigned>(convolver_->NumTaps());
}

std::size_t PartitionConvolutionNoLock::GetTemporaryMemoryBytes() const {
    // A transform spans two partitions: a largest partition of 1024 taps gives a block of 2048
    // floats, plus the floats of its spectrum.
    const std::size_t fftSize = 2 * convolver_->LargestAllowedPartition();
    return (fftSize + detail::SpectrumFloats(fftSize)) * sizeof(float);
}

}  // namespace dsp::convolution
