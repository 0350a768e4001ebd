/*
 * Runs transforms of several sizes on one time buffer, sized for the largest, so each call
 * overwrites the samples that the last Inverse() returned.
 */
#include <zerizizerid/convolution/detail/pooled_fft.h>

#include <kivaccelerate/fft.h>

#include <bit>

namespace dsp::convolution::detail {
namespace {

unsigned OrderFor(std::size_t partitionFrames) {
    // 64 frames give a transform of 128 and order 7. The count must be a power of two: 96 frames
    // would give 192 and order 6.
    return static_cast<unsigned>(std::countr_zero(2 * partitionFrames));
}

}  // namespace

PooledFft::PooledFft(const std::string& name, std::size_t smallest, std::size_t largest)
    : pool_(name), time_(2 * largest) {
    // `smallest` must be above zero, or doubling would never reach the end.
    for (std::size_t frames = smallest; frames <= largest; frames *= 2) pool_.AddOrder(OrderFor(frames));
}

void PooledFft::Forward(std::size_t partitionFrames, std::span<const float> block, Spectrum& spectrum) {
    CopyZeroPadded(block, {time_.data(), 2 * partitionFrames});
    auto* state = pool_.GetFFT(OrderFor(partitionFrames));
    kivaccelerate::transform::FFTFwd(time_.data(), spectrum.data(), *state, pool_.GetFFTBuffer());
}

std::span<const float> PooledFft::Inverse(std::size_t partitionFrames, const Spectrum& spectrum) {
    auto* state = pool_.GetFFT(OrderFor(partitionFrames));
    kivaccelerate::transform::FFTInv(spectrum.data(), time_.data(), *state, pool_.GetFFTBuffer());
    return {time_.data(), 2 * partitionFrames};
}

}  // namespace dsp::convolution::detail
