/*
 * Keeps the settings of a band splitter and turns changes to them into filter coefficients. The
 * ordinary setters store a value and call Redesign(), which designs the filters, loads them
 * through the same DSP setters that callers can use directly, and then updates the delay. A change
 * of format first goes through UpdateAudioConfig(), which replaces the filter sets, the convolver
 * and the buffers. Loading IIR or cascade coefficients starts a crossfade, and resetPending_ is
 * raised on a change of format or type and on some changes of the valid band count.
 */
#include <zerizizerid/crossover/cross_over.h>

#include <zerizizerid/crossover/detail/filter_set.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/pieces.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace dsp::crossover {

using detail::kMaxBands;
using detail::kMaxCutoffs;

namespace {

constexpr dsp::detail::FormatRange kFormats{};

/// The bands hold one block and cannot take a longer one in pieces, so a maximum beyond the longest that fits
/// `numChannels` is taken as that rather than refused.
int BandFrames(int numChannels, int maxBlockSize) {
    // The sample budget is shared by the channels: a budget of 2^26 samples would leave 1024
    // channels 65536 frames each. Counting at least one channel avoids a division by zero.
    const std::int64_t longest =
        std::min(kFormats.longestBlock, kFormats.mostBlockSamples / std::max(numChannels, 1));
    return static_cast<int>(std::min<std::int64_t>(dsp::detail::UsableMaximum(maxBlockSize), longest));
}

}  // namespace

// `cutoffs` must point to at least three values, whatever the band count. The block size is worked
// out from the cleaned channel argument, not from the member, so it does not depend on the order
// in which members are initialised.
CrossOver::CrossOver(int maxBlockSize, float sampleRate, int numChannels, FIR* fir, unsigned numBands,
                     CrossOverType type, const float* cutoffs)
    : maxBlockSize_(BandFrames(kFormats.ChannelsOrNone(numChannels), maxBlockSize)),
      sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      numChannels_(kFormats.ChannelsOrNone(numChannels)),
      crossoverType_(type),
      numBands_(ClampedBandCount(numBands)),
      cutoffs_{cutoffs[0], cutoffs[1], cutoffs[2]},
      fir_(fir) {
    // A band may hold two filters in a row, hence twice the length; a cascade split holds one.
    for (auto& band : design_.iirCoefficients) band.reserve(2 * detail::kFilterLength);
    for (auto& split : design_.twoBandCoefficients) split.reserve(detail::kFilterLength);
    UpdateAudioConfig();
}

CrossOver::~CrossOver() = default;

void CrossOver::SetSampleRate(float sampleRate) {
    if (!kFormats.HasRate(sampleRate)) return;
    // An unchanged rate returns without a rebuild, so the filters keep their state and the sound
    // is not interrupted.
    if (std::exchange(sampleRate_, sampleRate) != sampleRate) UpdateAudioConfig();
}

void CrossOver::SetChannelCount(int numChannels) {
    // The count is judged against the current block size, and a refused one leaves everything as
    // it was. A negative count becomes 0.
    if (kFormats.TooManyChannels(numChannels, maxBlockSize_)) return;
    numChannels = std::max(numChannels, 0);
    if (std::exchange(numChannels_, numChannels) != numChannels) UpdateAudioConfig();
}

void CrossOver::SetMaxProcessingBlockSize(int maxBlockSize) {
    const int largest = BandFrames(numChannels_, maxBlockSize);
    if (std::exchange(maxBlockSize_, largest) != largest) UpdateAudioConfig();
}

// The FIR history is cleared, unlike in SetCutoff(), where the bands stay the same in number and
// the sound carries on.
void CrossOver::SetNumBands(unsigned numBands) {
    numBands_ = ClampedBandCount(numBands);
    Redesign(/*keepFirState=*/false);
}

void CrossOver::SetCrossoverType(unsigned type) {
    StoreType(type);
    Redesign(/*keepFirState=*/false);
}

void CrossOver::SetCutoff(unsigned index, float hz) {
    if (index >= kMaxCutoffs) return;
    cutoffs_[index] = hz;
    crossfade_.Begin();
    Redesign(/*keepFirState=*/true);
    // This has to follow the redesign, which updates systemDelay_ and also sets a crossfade delay
    // of its own while loading the filters. With two or more valid bands that leftover value is
    // the cascade's latency, which would be wrong for the other types.
    crossfade_.SetDelay(crossoverType_ == kCrossOverTypeTwoBandCascade ? systemDelay_ : 0);
}

// The number of cutoffs sets the number of bands: none gives one band, two give three. Values
// beyond kMaxCutoffs are ignored, and stored cutoffs beyond `count` stay as they were.
void CrossOver::SetCutoffs(const float* values, unsigned long long count) {
    const auto used = static_cast<unsigned>(std::min<unsigned long long>(count, kMaxCutoffs));
    // Repeating the current cutoffs must not start another crossfade or redesign.
    if (used + 1 == numBands_ && std::equal(values, values + used, cutoffs_.begin())) return;

    // One band bypasses the convolver, whose history is then from before that time.
    const bool convolverWasRunning = numBands_ > 1;
    std::copy_n(values, used, cutoffs_.begin());
    numBands_ = used + 1;
    Redesign(/*keepFirState=*/convolverWasRunning);
}

float CrossOver::GetCutoff(unsigned long long index) const {
    return index < kMaxCutoffs ? cutoffs_[index] : 0;
}

void CrossOver::GetCutoffs(Vector<float>& out) const {
    // The caller sizes `out` beforehand; with any other size it is left untouched.
    if (out.size() == kMaxCutoffs) std::ranges::copy(cutoffs_, out.begin());
}

// Records the settings without designing or loading any coefficients. The order matters: the valid
// count is clamped to the new band count, and StoreNumValidBands() looks at the new type.
void CrossOver::SetProcessingParams(unsigned numBands, unsigned numValidBands, const Vector<float>& cutoffs,
                                    unsigned type, float firSteepness) {
    numBands_ = ClampedBandCount(numBands);
    StoreType(type);
    StoreNumValidBands(std::clamp(numValidBands, 1u, numBands_));
    std::copy_n(cutoffs.begin(), std::min(cutoffs.size(), cutoffs_.size()), cutoffs_.begin());
    firSteepness_ = firSteepness;
}

void CrossOver::SetIIRCoefficientsDSP(const Vector<double>& coefficients, float /*bandGain*/,
                                      float compensatedBandGain, unsigned band, bool clearState) {
    // Coefficients of the wrong size are turned away before the crossfade begins, so a bad call
    // has no audible effect.
    if (!IsBandLayout(coefficients, band)) return;
    crossfade_.Begin();
    crossfade_.SetDelay(0);
    CurrentSet().LoadBand(band, coefficients, compensatedBandGain, clearState);
}

void CrossOver::Set2BandIIRCoefficientsDSP(const Vector<double>& coefficients, unsigned compensationDelay,
                                           unsigned outputLatency, unsigned inputLatency, unsigned split) {
    if (split >= kMaxCutoffs || coefficients.size() != detail::kFilterLength) return;
    crossfade_.Begin();
    auto& splits = CurrentSet().twoBandSplits;
    splits[split].SetCoefficients(coefficients, compensationDelay, outputLatency, inputLatency, true);
    splits[split].Reset();

    // The new cascade starts from silence, so the old one plays on until sound has come through.
    crossfade_.SetDelay(splits.front().GetLatency());
}

// The first band sets the tap count. Later bands may be longer, and their extra taps are unused,
// but one that is shorter would be read past its end, so the whole set is refused before anything
// is loaded.
void CrossOver::SetFIRTapsDSP(const Vector<Vector<float>>& taps, bool keepState) {
    if (taps.size() < kMaxBands || taps.front().empty()) return;
    std::array<const float*, kMaxBands> responses{};
    for (unsigned band = 0; band < kMaxBands; ++band) {
        if (taps[band].size() < taps.front().size()) return;
        responses[band] = taps[band].data();
    }
    convolver_->SetTaps(static_cast<unsigned>(taps.front().size()), responses.data(), keepState, false);
}

unsigned CrossOver::ClampedBandCount(unsigned numBands) {
    return std::clamp(numBands, 1u, kMaxBands);
}

// Accepts one filter for any band, or two in a row for a band that has a place for the second.
bool CrossOver::IsBandLayout(const Vector<double>& coefficients, unsigned band) {
    if (coefficients.size() == 2 * detail::kFilterLength) return FilterSet::HasSecondFilter(band);
    return coefficients.size() == detail::kFilterLength && band < kMaxBands;
}

// The filter sets must exist before Redesign() loads coefficients into the current one. Asking it
// to keep the FIR state is harmless, as the new convolver has no history.
void CrossOver::UpdateAudioConfig() {
    const auto channels = static_cast<unsigned>(numChannels_);
    const auto frames = static_cast<unsigned>(maxBlockSize_);
    // Equal lower and upper limits keep all partitions at one size.
    convolver_ = std::make_unique<convolution::PartitionConvolutionNoLock>(kFirLength, channels, kMaxBands,
                                                                           kFirLengthLog2, kFirLengthLog2);
    for (auto& set : filterSets_) set = std::make_unique<FilterSet>(channels, sampleRate_, frames);
    outputs_.Allocate(channels, frames);
    oldSetOutputs_.Allocate(channels, frames);
    cascadeScratch_.SetMode(numChannels_, 0, maxBlockSize_);
    updateNumCrossfadeSamples();
    resetPending_ = true;
    Redesign(/*keepFirState=*/true);
}

void CrossOver::updateNumCrossfadeSamples() {
    crossfade_.SetSampleRate(sampleRate_);
}

// The IIR and cascade filters are designed for each type, the FIR taps just for the FIR type. The
// delay comes last because it reads the valid band count and the latency of the first split that
// was just loaded.
void CrossOver::Redesign(bool keepFirState) {
    calculateIIRCoefficients();
    if (crossoverType_ == kCrossOverTypeFIR) calculateFIRCoefficients(keepFirState);
    recomputeSystemDelay();
}

void CrossOver::StoreType(unsigned type) {
    // The comparison has to come before the new type overwrites the old one.
    if (type != crossoverType_) resetPending_ = true;
    crossoverType_ = static_cast<CrossOverType>(type);
}

void CrossOver::StoreNumValidBands(unsigned numValidBands) {
    // The old set runs with the new count. Only a cascade cut short still makes the right bands then.
    const bool shortensCascade =
        crossoverType_ == kCrossOverTypeTwoBandCascade && numValidBands < numValidBands_;
    // Going from four valid bands to three in a cascade raises no reset, while three to four does,
    // as does either change in the other types.
    if (numValidBands != numValidBands_ && !shortensCascade) resetPending_ = true;
    numValidBands_ = numValidBands;
}

void CrossOver::calculateIIRCoefficients() {
    // The valid count is stored first because the cascade design and both loops depend on it:
    // three valid bands load three band filters and two splits.
    StoreNumValidBands(ComputeNumValidBands());
    ComputeIIRCoefficients(design_.iirCoefficients, design_.bandGains, design_.compensatedBandGains);
    Compute2BandIIRCoefficients(numValidBands_, design_.twoBandCoefficients, design_.compensationDelays,
                                design_.outputLatencies, design_.inputLatencies);

    for (unsigned band = 0; band < numValidBands_; ++band)
        SetIIRCoefficientsDSP(design_.iirCoefficients[band], design_.bandGains[band],
                              design_.compensatedBandGains[band], band, /*clearState=*/true);
    // The splits follow the bands, so with two or more valid bands the crossfade is left with the
    // cascade's latency as its delay; with one band it stays at 0. Adding 1 on the left avoids an
    // unsigned subtraction.
    for (unsigned split = 0; split + 1 < numValidBands_; ++split)
        Set2BandIIRCoefficientsDSP(design_.twoBandCoefficients[split], design_.compensationDelays[split],
                                   design_.outputLatencies[split], design_.inputLatencies[split], split);
}

void CrossOver::calculateFIRCoefficients(bool keepState) {
    // Taps are made for all bands, valid or not, since SetFIRTapsDSP() refuses a shorter list.
    for (unsigned band = 0; band < kMaxBands; ++band) ComputeFIRTaps(design_.firTaps[band], band);
    SetFIRTapsDSP(design_.firTaps, keepState);
}

void CrossOver::recomputeSystemDelay() {
    switch (crossoverType_) {
        case kCrossOverTypeIIR: systemDelay_ = 0; break;
        // The delay is one sample short of half the FIR length; a length of 256 would give 127.
        // Without valid cutoffs it is 0.
        case kCrossOverTypeFIR: systemDelay_ = isCutoffsValid() ? kFirLength / 2 - 1 : 0; break;
        case kCrossOverTypeTwoBandCascade:
            // With a single valid band there is no split to wait for, so the delay is 0 even if
            // the first split still holds older coefficients.
            systemDelay_ = numValidBands_ > 1 ? CurrentSet().twoBandSplits.front().GetLatency() : 0;
            break;
    }
}

}  // namespace dsp::crossover
