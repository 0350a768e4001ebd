/*
 * Turns audio into an onset strength for each band and an overall one, hop by hop. Process() has
 * the filterbank write a hop's spectrum to spectra_; MeasureHop() then stores its powers in a ring
 * of seven frames, compares the three newest with the three oldest and applies the release. Slots
 * are counted from centerSlot_, which moves on as the last step of a hop, so storing, measuring
 * and moving on have to keep that order.
 */
#include <zerizizerid/stretch/dezido/detail/transient/transience.h>

#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>
#include <zerizizerid/utils/power_of_two.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>

namespace dsp::utility {
namespace {

namespace vec = kivaccelerate::utility;

constexpr unsigned kMinFrameSize = 8;
constexpr float kFrameCoverage = 0.7f;
constexpr float kFallWeight = 0.7f;
constexpr float kFullScoreRatio = 8.0f;
constexpr float kEnergyFloor = 1e-9f;
constexpr unsigned kFirstOverallBand = 10;

// With 0.003 s at 44100 Hz, 132.3 rounds to 132 samples, 70 % of that is 92.4, and the power of
// two that covers 93 is 128.
unsigned FrameSizeFor(float frameTime, float sampleRate) {
    const float covered = static_cast<float>(RoundHalfUp(frameTime * sampleRate)) * kFrameCoverage;
    return NextPowerOfTwo(std::max(kMinFrameSize, SaturatingCast<unsigned>(std::ceil(covered))));
}

// The floor on both sides makes two silent spans a ratio of 1, which scores 0, and keeps the
// division finite.
float RatioScore(float larger, float smaller) {
    const float ratio = (larger + kEnergyFloor) / (smaller + kEnergyFloor);
    return stretch::dezido::LinearRamp(ratio, 1.0f, kFullScoreRatio);
}

// The larger energy goes on top, so the ratio does not drop below 1. Doubling scores (2 - 1) / 7 =
// 0.14, and halving 0.7 of that, 0.1.
float ChangeScore(float past, float future) {
    return future >= past ? RatioScore(future, past) : kFallWeight * RatioScore(past, future);
}

float EighthRoot(float x) {
    return std::sqrt(std::sqrt(std::sqrt(x)));
}

}  // namespace

void Transience::Init(unsigned numChannels, float sampleRate, int maxBlockSize, float frameTime,
                      float releaseTime, unsigned hopDivisor, unsigned ratioMode) {
    // The frame size has to stay unsigned here: it selects the other overload, whereas a float
    // would call this one again without end.
    Init(numChannels, sampleRate, maxBlockSize, FrameSizeFor(frameTime, sampleRate), releaseTime, hopDivisor,
         ratioMode);
}

void Transience::Init(unsigned numChannels, float sampleRate, int maxBlockSize, unsigned fftSize,
                      float releaseTime, unsigned hopDivisor, unsigned ratioMode) {
    assert(fftSize >= 1 && sampleRate > 0);
    sampleRate_ = sampleRate;
    ratioMode_ = ratioMode != 0;
    // The clamp keeps the hop at one sample or more and lets a divisor of 0 count as 1. The
    // release is timed in hops: 128 / 4 = 32 samples give about 1378 steps a second at 44100 Hz.
    const unsigned hopSize = fftSize / std::clamp(hopDivisor, 1u, fftSize);
    releaseCoeff_ = AudioProcessor::TimeToIirA(releaseTime, sampleRate / static_cast<float>(hopSize));

    const int channels = ratioMode_ ? static_cast<int>(numChannels) : 1;
    const unsigned transformSize = NextPowerOfTwo(std::max(fftSize, 2u));
    filterbank_.SetMode(channels, RoundHalfUp(sampleRate), maxBlockSize);
    filterbank_.Init(transformSize, hopSize, filters::OversampledFilterbank::kHann, fftSize);

    const auto numBins = static_cast<int>(transformSize / 2 + 1);
    spectra_.SetMode(channels, 0, 2 * numBins);
    powerHistory_.SetMode(kSlots * channels, 0, numBins);
    // The bands are laid out from the filterbank's transform size, so the filterbank has to be set
    // up by now.
    SetBarkGrouping(barkGrouping_);
    Reset();
}

void Transience::SetBarkGrouping(unsigned grouping) {
    barkGrouping_ = grouping;
    bands_ = BarkBands(grouping, static_cast<unsigned>(filterbank_.GetFFTSize()), sampleRate_);
    bandHistory_.SetMode(kSlots, 0, static_cast<int>(GetNumBands()));
    bandValues_.resize(GetNumBands());
}

void Transience::SetFFTSize(unsigned size) {
    interpolator_.Init(bands_.centersHz, size, sampleRate_);
    std::ranges::fill(bandValues_, 0.0f);
}

void Transience::Reset() {
    filterbank_.Reset();
    powerHistory_.Reset();
    bandHistory_.Reset();
    // Slot 4, so that the newest frame of the first hop, three further on, lands in slot 0.
    centerSlot_ = HistorySlot(-kSideFrames);
    std::ranges::fill(bandValues_, 0.0f);
    overallValue_ = 0;
}

void Transience::Process(const float* const* input, unsigned sampleCount, unsigned inputOffset,
                         float* overallOut, float** bandOut) {
    const unsigned hopSize = GetHopSize();
    if (hopSize == 0) return;

    const kivaccelerate::DenormalGuard guard;
    for (unsigned hop = 0; hop < sampleCount / hopSize; ++hop) {
        const auto start = static_cast<int>(inputOffset + hop * hopSize);
        filterbank_.Analyze(input, static_cast<int>(hopSize), spectra_, start);
        MeasureHop();
        if (bandOut) std::ranges::copy(bandValues_, bandOut[hop]);
        if (overallOut) overallOut[hop] = overallValue_;
    }
}

void Transience::ProcessRatio(const float* const* input, unsigned sampleCount, unsigned inputOffset,
                              float* overallOut, float** bandOut) {
    assert(ratioMode_);
    Process(input, sampleCount, inputOffset, overallOut, bandOut);
}

void Transience::MapBandsToBins(const float* const* perBand, float** perBin, unsigned channelCount) const {
    for (unsigned c = 0; c < channelCount; ++c) interpolator_.Apply(perBand[c], perBin[c]);
}

void Transience::MeasureHop() {
    // With the centre in slot 4, the past is slots 1, 2, 3 and the future 5, 6, 0. The new frame
    // goes into slot 0 before anything is compared; the next hop overwrites slot 1, by then the
    // oldest.
    const Window window = CurrentWindow();
    StorePowers(window.future.back());

    float upperBandsSum = 0;
    for (unsigned band = 0; band < GetNumBands(); ++band) {
        const float value = ratioMode_ ? RatioMeasure(band, window) : BandEnergyMeasure(band, window);
        // The sum takes the values before their release, since overallValue_ has its own. With 25
        // bands at 1, bands 10 to 24 add up to 15, and the root of 15 / 25 is 0.77.
        if (band >= kFirstOverallBand) upperBandsSum += value;
        bandValues_[band] = Released(bandValues_[band], value);
    }
    overallValue_ = Released(overallValue_, std::sqrt(upperBandsSum / static_cast<float>(GetNumBands())));
    centerSlot_ = HistorySlot(centerSlot_ + 1);
}

Transience::Window Transience::CurrentWindow() const {
    Window window{};
    for (int i = 0; i < kSideFrames; ++i) {
        window.past[i] = HistorySlot(centerSlot_ - kSideFrames + i);
        window.future[i] = HistorySlot(centerSlot_ + 1 + i);
    }
    return window;
}

float* Transience::PowerRow(int slot, int channel) {
    return powerHistory_.GetPointer()[slot * spectra_.GetNumChannels() + channel];
}

void Transience::StorePowers(int slot) {
    for (int c = 0; c < spectra_.GetNumChannels(); ++c) {
        const auto* bins = kivaccelerate::AsComplex(spectra_.GetPointer()[c]);
        vec::PowerSpectrum(powerHistory_.GetTotalSize(), bins, PowerRow(slot, c));
    }
}

float Transience::RatioMeasure(unsigned band, const Window& window) {
    const unsigned firstBin = bands_.edgeBins[band];
    const unsigned endBin = bands_.edgeBins[band + 1];
    const int channels = spectra_.GetNumChannels();

    float sum = 0;
    for (int c = 0; c < channels; ++c) {
        // Written out for three slots, so it has to change along with kSideFrames.
        const auto energyOver = [&](const std::array<int, kSideFrames>& slots, unsigned bin) {
            return PowerRow(slots[0], c)[bin] + PowerRow(slots[1], c)[bin] + PowerRow(slots[2], c)[bin];
        };
        for (unsigned bin = firstBin; bin < endBin; ++bin)
            sum += ChangeScore(energyOver(window.past, bin), energyOver(window.future, bin));
    }
    const unsigned scores = (endBin - firstBin) * static_cast<unsigned>(channels);
    // A band without bins has no scores, and 0 / 0 would put NaN into the band values.
    return scores == 0 ? 0.0f : sum / static_cast<float>(scores);
}

float Transience::BandEnergyMeasure(unsigned band, const Window& window) {
    const int newest = window.future.back();
    const float* powers = PowerRow(newest, 0);
    float* const* levels = bandHistory_.GetPointer();
    // The new level has to be stored before the sums below read it. The other five levels date
    // from earlier hops, so a band has to be measured on every hop.
    levels[newest][band] =
        EighthRoot(std::accumulate(powers + bands_.edgeBins[band], powers + bands_.edgeBins[band + 1], 0.0f));

    float rise = 0;
    for (const int slot : window.future) rise += levels[slot][band];
    for (const int slot : window.past) rise -= levels[slot][band];
    // If the eighth root goes from 1 to 2 between the past and the future frames, the rise is 3;
    // the same step down gives 0.7 * 3 = 2.1.
    return rise >= 0 ? rise : -kFallWeight * rise;
}

// A coefficient of 1 drops straight to the new value; with 0.25, a fall from 1 to 0 first gives
// 0.75.
float Transience::Released(float previous, float value) const {
    return previous > value ? previous - (previous - value) * releaseCoeff_ : value;
}

}  // namespace dsp::utility
