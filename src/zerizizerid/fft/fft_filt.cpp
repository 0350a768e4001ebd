/*
 * Filters a stream block by block with overlap-add convolution. Initialize() turns the stored
 * settings into taps and sizes the history to match; Process() convolves each block, adds the tail
 * left by earlier blocks and keeps the new tail for the next one. Until the first Initialize() the
 * single tap of 1 passes the signal through.
 */
#include <zerizizerid/fft/fft_filt.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/conversion.h>
#include <kivaccelerate/convolution.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/fft/detail/band_filter_design.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>

namespace dsp {
namespace {

namespace vec = kivaccelerate::utility;

constexpr std::size_t kPreparedBlockFrames = 8192;

double ClampCutoff(double cutoff) {
    // Written so that NaN fails the comparison and becomes 0.
    return cutoff > 0.0 ? std::min(cutoff, 0.5) : 0.0;
}

}  // namespace

void FFTFilt::SetFilterOrder(int order) {
    // Setting the lowest bit of order - 1 gives the odd length: 40 becomes 39, 41 stays 41, and 2
    // or less becomes 1.
    filterLength_ = (std::max(order, 1) - 1) | 1;
    latency_ = filterLength_ / 2;
}

void FFTFilt::SetLowPassCutoff(double cutoff) {
    SetBandPassCutoffs(0.0, cutoff, false);
}

void FFTFilt::SetBandPassCutoffs(double low, double high, bool invert) {
    lowCutoff_ = ClampCutoff(low);
    highCutoff_ = ClampCutoff(high);
    invertBands_ = invert;
}

void FFTFilt::Initialize() {
    const detail::FilterBand band{lowCutoff_, highCutoff_, invertBands_};
    if (band.IsFullRange() || filterLength_ == 1)
        taps_.assign(1, 1.0);
    else
        taps_ = detail::DesignBandFilter(band, filterLength_, noiseFloor_);
    latency_ = static_cast<int>(taps_.size() / 2);
    overlap_.assign(taps_.size() - 1, 0.0);
    // Must come after taps_ and overlap_ have their new sizes, from which the buffer sizes are
    // computed.
    GrowBuffers(kPreparedBlockFrames);
}

int FFTFilt::Process(float* in, float* out, int frames) {
    if (frames < 1) return 0;
    GrowBuffers(frames);

    const kivaccelerate::DenormalGuard guard;
    vec::Convert(frames, detail::AdmitIntoOutput({in, static_cast<std::size_t>(frames)}, out), input_.data());
    vec::Convolve(frames, input_.data(), taps_.size(), taps_.data(), output_.data(), work_.data());
    vec::Add_InPlace(overlap_.size(), overlap_.data(), output_.data());
    // The saved tail may still hold sums from earlier blocks. With 39 taps and a block of 10, the
    // convolution gives 48 values: 10 go out and the other 38 are carried on, so blocks shorter
    // than the filter work as well.
    std::copy_n(output_.begin() + frames, overlap_.size(), overlap_.begin());
    vec::Convert(frames, output_.data(), out);
    return frames;
}

void FFTFilt::GrowBuffers(std::size_t frames) {
    const auto grow = [](auto& buffer, std::size_t size) { buffer.resize(std::max(buffer.size(), size)); };
    grow(input_, frames);
    grow(output_, frames + overlap_.size());
    grow(work_, vec::ConvolutionWorkBufferSize(frames, taps_.size()));
}

}  // namespace dsp
