/*
 * Convolves every channel with a symmetric impulse by overlap-add. Frames collect in the channel
 * inputs while the previous result is handed out; after a full hop, FilterBlock transforms the
 * channels in pairs, adds the overlap and rewinds the position.
 */
#include <zerizizerid/eq/detail/zero_phase_convolver.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/conversion.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>

namespace dsp::detail {
namespace {

namespace vec = kivaccelerate::utility;

constexpr int kForward = 1;
constexpr int kInverse = -1;
constexpr int kImpulsesPerTransform = 4;

}  // namespace

// Each size builds on the one before, so the members must stay declared in this order. A
// half-length of 1000 gives a transform of 8192, an input start of 999 and a hop of 6194.
ZeroPhaseConvolver::ZeroPhaseConvolver(int halfLength, int channels)
    : size_(NextPowerOfTwo(kImpulsesPerTransform * 2 * halfLength)),
      inputStart_(halfLength - 1),
      hop_(size_ - 2 * inputStart_),
      fft_(static_cast<int>(size_)),
      response_(size_),
      re_(size_),
      im_(size_),
      channels_(channels, Channel{Buffer(size_, 0.0), Buffer(size_, 0.0), std::vector<float>(hop_)}) {}

void ZeroPhaseConvolver::ComputeFilterXfm(std::span<const double> taps) {
    std::ranges::fill(response_, 0.0);
    std::ranges::fill(im_, 0.0);
    std::ranges::copy(taps, response_.begin());
    // Mirrors the side taps to the end of the buffer, tap 1 in the last place. This symmetry about
    // index 0 makes the spectrum real.
    std::ranges::copy(taps.subspan(1), response_.rbegin());
    fft_.FFT(response_.data(), im_.data(), kForward);
}

void ZeroPhaseConvolver::FilterBlock(double gainDb) {
    const kivaccelerate::DenormalGuard guard;
    const double scale = DbToGain(gainDb) / static_cast<double>(size_);
    for (std::size_t first = 0; first < channels_.size(); first += 2) {
        // An odd last channel is paired with itself, and only its real part is used.
        const std::size_t second = std::min(first + 1, channels_.size() - 1);
        fft_.FFT(channels_[first].input.data(), channels_[second].input.data(), re_.data(), im_.data(),
                 kForward);
        vec::Mul_InPlace(size_, response_.data(), re_.data());
        vec::Mul_InPlace(size_, response_.data(), im_.data());
        fft_.FFT(re_.data(), im_.data(), kInverse);
        OverlapAdd(re_, scale, channels_[first]);
        if (second != first) OverlapAdd(im_, scale, channels_[second]);
    }
    position_ = 0;
}

void ZeroPhaseConvolver::OverlapAdd(Buffer& result, double scale, Channel& channel) const {
    vec::MulConstant_InPlace(size_, result.data(), scale);
    vec::Add_InPlace(size_ - hop_, channel.output.data() + hop_, result.data());
    // The old output becomes scratch space for the next transform.
    channel.output.swap(result);
    vec::Convert(hop_, channel.output.data(), channel.finished.data());
}

}  // namespace dsp::detail
