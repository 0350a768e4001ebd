/*
 * Designs a linear-phase filter from samples of its frequency curve, then runs it by overlap-add.
 * Setup() fixes the block sizes and has DesignResponse() store the spectrum that FilterPair()
 * multiplies by. Exchange() queues input and hands out finished output at one position shared by
 * the channels, so Advance() may move it just once they have all had their turn. A full hop sends
 * the channels through the transform two at a time.
 */
#include <zerizizerid/generators/detail/grey_filter.h>

#include <kivaccelerate/utility.h>
#include <kivcore/fader_translator.h>
#include <zerizizerid/fft/fft_window.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace dsp::noise::detail {
namespace {

namespace vec = kivaccelerate::utility;

constexpr int kBaseRate = 48000;
constexpr int kSizeOverLength = 4;
constexpr int kForward = 1;
constexpr int kInverse = -1;

/// Of IEC 61672.
double AWeightingDb(double hz) {
    const double square = hz * hz;
    const double outerPoles = (square + 424.31867740600904) * (square + 148699001.40839997);
    return PowerToDb(1.562339 * square * square /
                     ((square + 11589.0930520225) * (square + 544440.6704605728))) +
           PowerToDb(2.242881e16 * square * square / (outerPoles * outerPoles));
}

/// The gain at 1 kHz, which leaves room for the lift at both ends of the range.
double MidbandDb(double sampleRate) {
    // The ratio is at least 1 on either side of 48 kHz: 96 kHz and 24 kHz both give 2, and so
    // about -24.9 dB, against -22 dB at 48 kHz.
    const double ratio = sampleRate >= kBaseRate ? sampleRate / kBaseRate : kBaseRate / sampleRate;
    return -17 - 5 * std::log2(ratio + 1);
}

/// From 0 Hz up. The last but one lies at half the rate.
void SampleCurve(double sampleRate, std::span<double> magnitudes) {
    constexpr double kHeldBelowHz = 20;
    constexpr double kHeldLiftDb = 50.39;
    const kivcore::utility::FaderTranslator<double> fader(0.75, 80.0);
    const double midbandDb = MidbandDb(sampleRate);

    for (std::size_t k = 0; k < magnitudes.size(); ++k) {
        const double hz =
            static_cast<double>(k) / static_cast<double>(magnitudes.size() - 2) * 0.5 * sampleRate;
        const double position =
            fader.GetNormalizedValue(midbandDb + (hz < kHeldBelowHz ? kHeldLiftDb : -AWeightingDb(hz)));
        magnitudes[k] = DbToGain(fader.GetDecibelValue(position));
    }
}

}  // namespace

int GreyFilter::LengthFor(int sampleRate, int currentLength) {
    // The whole quotient is rounded down to a power of two: 192 kHz gives 4 and a length of 32768,
    // while 88.2 kHz gives 1 and 8192.
    return sampleRate > kBaseRate ? kBaseLength << FloorLog2(sampleRate / kBaseRate) : currentLength;
}

unsigned GreyFilter::LatencyFor(int length) {
    // This is the hop plus the reach: for a length of 8192, 24578 + 4095 = 28673 frames.
    return static_cast<unsigned>(kSizeOverLength * length - length / 2 + 1);
}

void GreyFilter::Setup(int channels, int sampleRate, int length) {
    // The order matters: DesignResponse() takes its size from the transform, and Size(), which the
    // buffers need, is the length of the response it makes.
    fft_.Init(kSizeOverLength * length);
    reach_ = static_cast<std::size_t>(length / 2 - 1);
    position_ = 0;
    DesignResponse(sampleRate, length);

    const auto count = static_cast<std::size_t>(channels);
    inputs_.assign(count + count % 2, Doubles(Size()));
    outputs_.assign(count, Doubles(Size()));
}

void GreyFilter::DesignResponse(int sampleRate, int length) {
    const auto size = static_cast<std::size_t>(fft_.GetSize());
    const auto half = static_cast<std::size_t>(length / 2);
    re_.assign(size, 0.0);
    im_.assign(size, 0.0);
    SampleCurve(sampleRate, {re_.data(), half + 1});
    // The upper half of the spectrum stays zero, so the real part holds half of the symmetric
    // impulse. The 2 in the scaling below makes up for that.
    IppFFT(length).FFT(re_.data(), im_.data(), kInverse);

    Doubles window(half);
    GetFFTWindow(window.data(), length / 2, 1, fftwindow::kBlackmanHarris | fftwindow::kFallingHalf, 0);
    response_.assign(size, 0.0);
    // Tap i is mirrored to size - i, which centres the impulse on index 0 and keeps its spectrum
    // real.
    for (std::size_t i = 0; i < half; ++i)
        response_[i] = response_[(size - i) % size] = re_[i] * (2.0 / length) * window[i];

    std::ranges::fill(im_, 0.0);
    fft_.FFT(response_.data(), im_.data(), kForward);
    vec::MulConstant_InPlace(size, response_.data(), 1 / static_cast<double>(size));  // For the round trip.
}

void GreyFilter::Exchange(int channel, std::span<float> samples) {
    assert(position_ + samples.size() <= Hop());
    const auto c = static_cast<std::size_t>(channel);
    // The hop sits between two margins of reach_ zeros, into which the filter can spread without
    // wrapping round. The input is stored first because the output overwrites `samples`.
    std::ranges::copy(samples, inputs_[c].data() + reach_ + position_);
    const double* grey = outputs_[c].data() + position_;
    std::transform(grey, grey + samples.size(), samples.begin(),
                   [](double x) { return static_cast<float>(x); });
}

void GreyFilter::Advance(int frames) {
    position_ += static_cast<std::size_t>(frames);
    if (position_ < Hop()) return;
    position_ = 0;
    for (std::size_t c = 0; c < outputs_.size(); c += 2) {
        FilterPair(c);
        OverlapAdd(re_, outputs_[c]);
        if (c + 1 < outputs_.size()) OverlapAdd(im_, outputs_[c + 1]);
    }
}

void GreyFilter::FilterPair(std::size_t first) {
    // One channel is the real part and the other the imaginary part. A real response scales both
    // alike, so the inverse transform gives them back apart.
    if (fft_.FFT(inputs_[first].data(), inputs_[first + 1].data(), re_.data(), im_.data(), kForward) !=
        kFFTOk) {
        std::ranges::fill(re_, 0.0);
        std::ranges::fill(im_, 0.0);
        return;
    }
    vec::Mul_InPlace(Size(), response_.data(), re_.data());
    vec::Mul_InPlace(Size(), response_.data(), im_.data());
    fft_.FFT(re_.data(), im_.data(), kInverse);
}

void GreyFilter::OverlapAdd(const Doubles& block, Doubles& output) const {
    const std::size_t overlap = Size() - Hop();
    // The tail of the last block moves to the front, where the head of this one completes it.
    vec::Move(overlap, output.data() + Hop(), output.data());
    vec::Add_InPlace(overlap, block.data(), output.data());
    vec::Copy(Hop(), block.data() + overlap, output.data() + overlap);
}

}  // namespace dsp::noise::detail
