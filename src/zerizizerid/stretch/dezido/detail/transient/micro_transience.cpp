/*
 * Scores how unevenly each band's level is spread over the recent hops. Analyze() sends one hop
 * through the spectrogram into a column of bin energies; ScoreChannel() sums these into band
 * levels, stores them in the rings and derives smoothed scores, which CoupleChannels() then blends
 * across channels. SetMode() must come first, since it sizes the rings and the hop.
 */
#include <zerizizerid/stretch/dezido/detail/transient/micro_transience.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/utils/power_of_two.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kFrameSeconds = 0.002f;
constexpr unsigned kHopsPerFrame = 16;
constexpr float kWindowWidth = 0.19f;

/// Lets energy move to either end of its frame, with room for the columns that it is shared among.
constexpr unsigned kHalfSpanHops = kHopsPerFrame / 2 + 2;

constexpr float kLevelFloor = 1e-9f;
constexpr float kSmoothing = 0.5f;
constexpr float kChannelCoupling = 0.5f;

// At 44.1 kHz, 88.2 samples round up to 89 and then to 128, which gives a hop of 8. The lower
// bound of 16 keeps the hop from becoming 0.
unsigned FrameSizeFor(float sampleRate) {
    const auto covered = SaturatingCast<unsigned>(std::ceil(kFrameSeconds * sampleRate));
    return NextPowerOfTwo(std::max(covered, kHopsPerFrame));
}

void TakeFourthRoots(std::span<float> values) {
    vec::Sqrt(values.size(), values.data(), values.data());
    vec::Sqrt(values.size(), values.data(), values.data());
}

/// The root mean square over the mean. Overflow gives 0, since NaN would never leave the smoother.
float Peakedness(std::span<const float> levels) {
    const float norm = vec::NormL2(levels.size(), levels.data());
    const float sum = vec::Sum(levels.size(), levels.data());
    // Four levels of 1 give 2 * 2 / 4 = 1; a single 4 among three zeros gives 4 * 2 / 4 = 2, the
    // root of the count. In silence the floor makes this 0 / 1e-9 = 0 instead of NaN.
    const float ratio = norm * std::sqrt(static_cast<float>(levels.size())) / (sum + kLevelFloor);
    return std::isfinite(ratio) ? ratio : 0.0f;
}

}  // namespace

MicroTransience::BandEdges MicroTransience::BandEdgeBins(unsigned fftSize, float sampleRate) {
    const std::array<float, kNumBands + 1> edgesHz = {0, 250, 1000, 4000, 10000, sampleRate / 2};
    BandEdges bins{};
    std::ranges::transform(edgesHz, bins.begin(), [&](float hz) {
        // At 8 kHz with 16 points, 10000 Hz would be bin 20 but is held at 8, like the Nyquist
        // edge, so the top two bands are empty and the edges still never fall.
        return std::min(RoundHalfAway<unsigned>(static_cast<float>(fftSize) * hz / sampleRate), fftSize / 2);
    });
    return bins;
}

void MicroTransience::SetMode(unsigned numChannels, float sampleRate, unsigned historyLength) {
    const unsigned fftSize = FrameSizeFor(sampleRate);
    numChannels_ = numChannels;
    hopSize_ = fftSize / kHopsPerFrame;
    bandEdges_ = BandEdgeBins(fftSize, sampleRate);

    const auto channels = static_cast<int>(numChannels);
    spectrogram_.Init(channels, fftSize, fftSize, hopSize_, kHalfSpanHops);
    spectrogram_.SetWindowWidth(kWindowWidth);
    columns_.SetMode(channels, 0, static_cast<int>(fftSize / 2 + 1));

    const auto historyHops = static_cast<int>(std::max(1u, historyLength / hopSize_));
    histories_.SetMode(static_cast<int>(numChannels * kNumBands), 0, historyHops);
    smoothedPeakedness_.SetMode(channels, 0, kNumBands);
    Reset();
}

void MicroTransience::Reset() {
    spectrogram_.Reset();
    histories_.Reset();
    historyPos_ = 0;
    smoothedPeakedness_.Reset();
}

void MicroTransience::Analyze(const float* const* input, float* const* output) {
    const kivaccelerate::DenormalGuard guard;
    spectrogram_.Process(input, columns_, 0, 0);
    for (unsigned c = 0; c < numChannels_; ++c) ScoreChannel(c, output[c]);
    // All rows share this position, so it moves only after each channel has stored its levels.
    if (++historyPos_ == histories_.GetTotalSize()) historyPos_ = 0;
    // Coupling changes the output alone; the smoothers carry on from uncoupled values.
    if (numChannels_ > 1) CoupleChannels(output);
}

void MicroTransience::ScoreChannel(unsigned channel, float* scores) {
    const std::span binLevels = columns_.GetChannel(channel).first(bandEdges_.back());
    TakeFourthRoots(binLevels);

    const std::span smoothed = smoothedPeakedness_.GetChannel(channel);
    for (unsigned band = 0; band < kNumBands; ++band) {
        const std::span history = histories_.GetChannel(channel * kNumBands + band);
        history[historyPos_] = std::accumulate(binLevels.begin() + bandEdges_[band],
                                               binLevels.begin() + bandEdges_[band + 1], 0.0f);
        smoothed[band] += (Peakedness(history) - smoothed[band]) * kSmoothing;
        // Squaring turns a lone attack's peak, the root of the hop count, into the count itself.
        scores[band] = smoothed[band] * smoothed[band];
    }
}

void MicroTransience::CoupleChannels(float* const* scores) const {
    const std::span channels{scores, numChannels_};
    for (unsigned band = 0; band < kNumBands; ++band) {
        float sum = 0;
        for (const float* channel : channels) sum += channel[band];
        // The mean is taken before any score changes: 1 and 3 become 1.5 and 2.5, and their sum
        // stays the same.
        const float mean = sum / static_cast<float>(numChannels_);
        for (float* channel : channels) channel[band] += (mean - channel[band]) * kChannelCoupling;
    }
}

}  // namespace dsp::stretch::dezido
