/*
 * Splits a block of audio into bands, which the caller then reads through GetCrossOverOutput.
 * Process picks the FIR path or the recursive one, and both write to outputs_. While a crossfade
 * runs, the recursive path runs a second time with the old filter set into oldSetOutputs_, and the
 * two results are blended in outputs_. The input buffers are not preserved, since the recursive
 * path adds a faint offset to them in place.
 */
#include <zerizizerid/crossover/cross_over.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/copy.h>
#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/crossover/detail/filter_set.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <utility>

namespace dsp::crossover {

namespace vec = kivaccelerate::utility;

void CrossOver::Process(unsigned numFrames, float* const* input) {
    const kivaccelerate::DenormalGuard guard;
    // The band buffers hold one block of the maximum size, so further frames are left out.
    numFrames = std::min(numFrames, static_cast<unsigned>(maxBlockSize_));
    dsp::detail::SilenceBadSamples(input, static_cast<std::size_t>(numChannels_), numFrames);
    switch (crossoverType_) {
        case kCrossOverTypeFIR: ProcessFIR(numFrames, input, outputs_.Bands()); break;
        case kCrossOverTypeIIR:
        case kCrossOverTypeTwoBandCascade:
            // Reset() has cancelled the fade already, but another may have begun since. The first
            // block after a reset is heard from the current set alone.
            if (resetPending_) crossfade_.Cancel();
            ProcessIIR(numFrames, input, outputs_.Bands(), CurrentSet());
            if (crossfade_.IsRunning()) FadeFromOldSet(numFrames, input);
            break;
    }
    resetPending_ = false;
}

float* const* CrossOver::GetCrossOverOutput(unsigned band) {
    return band < detail::kMaxBands ? outputs_.Bands()[band] : nullptr;
}

float* CrossOver::GetCrossOverOutput(unsigned band, unsigned channel) {
    // A plain `<` would convert a negative numChannels_ to a huge unsigned number.
    const bool exists = band < detail::kMaxBands && std::cmp_less(channel, numChannels_);
    return exists ? outputs_.Bands()[band][channel] : nullptr;
}

void CrossOver::Reset() {
    crossfade_.Cancel();
    resetPending_ = true;
    CurrentSet().Reset();
    convolver_->Reset();
}

void CrossOver::ProcessFIR(unsigned numFrames, const float* const* input, float* const* const* bands) {
    // The convolver works in place, so each valid band starts as a copy of the whole input. A lone
    // band needs no filter and stays that copy.
    for (unsigned b = 0; b < numValidBands_; ++b) CopyBand(numFrames, input, bands[b]);
    for (unsigned b = numValidBands_; b < numBands_; ++b) SilenceBand(numFrames, bands[b]);
    if (numBands_ > 1) convolver_->ProcessInPlace(numFrames, bands);
}

void CrossOver::ProcessIIR(unsigned numFrames, float* const* input, float* const* const* bands,
                           FilterSet& set) {
    AddInputOffset(numFrames, input);
    if (numValidBands_ == 1)
        CopyBand(numFrames, input, bands[0]);
    else if (crossoverType_ == kCrossOverTypeIIR)
        RunBandFilters(numFrames, input, bands, set);
    else
        RunCascade(numFrames, input, bands, set);
    for (unsigned b = numValidBands_; b < numBands_; ++b) SilenceBand(numFrames, bands[b]);
}

void CrossOver::AddInputOffset(unsigned numFrames, float* const* input) {
    constexpr float kAmplitudes[] = {detail::DenormalOffset::kAmplitude,
                                     2 * detail::DenormalOffset::kAmplitude};
    // Even channels get 1e-10 and odd ones 2e-10, so the difference of two neighbours is not zero
    // either. The wave advances only after the loop, which gives the channels the same phase.
    for (int c = 0; c < numChannels_; ++c) inputOffset_.AddTo(numFrames, input[c], kAmplitudes[c % 2]);
    inputOffset_.Advance(numFrames);
}

void CrossOver::RunBandFilters(unsigned numFrames, const float* const* input, float* const* const* bands,
                               FilterSet& set) {
    for (unsigned b = 0; b < numValidBands_; ++b) {
        // The upper end counts by numBands_, so when fewer bands are valid, the highest valid one
        // is still filtered.
        if (skipLowHighBands_ && (b == 0 || b + 1 == numBands_)) {
            SilenceBand(numFrames, bands[b]);
            continue;
        }
        // The top valid band has no upper cutoff. With three valid bands, band 2 owns a second
        // filter because it would be a middle band of four, and that filter must be left out here.
        const bool isTop = b + 1 == numValidBands_;
        for (std::size_t c = 0; c < set.channels.size(); ++c) {
            FilterSet::Band& filters = set.channels[c][b];
            float* band = bands[b][c];
            dsp::detail::ProcessAdmitted(filters.first, numFrames, input[c], band);
            // The first filter's output can fade to nothing, so the second filter needs an offset
            // of its own at its input.
            bandOffset_.AddTo(numFrames, band);
            vec::MulConstant_InPlace(numFrames, band, filters.compensatedGain);
            if (filters.second && !isTop)
                dsp::detail::ProcessAdmitted(*filters.second, numFrames, band, band);
        }
        if (isTop) bandOffset_.Advance(numFrames);
    }
}

void CrossOver::RunCascade(unsigned numFrames, const float* const* input, float* const* const* bands,
                           FilterSet& set) {
    float* const* remainder = cascadeScratch_.GetPointer();
    for (unsigned split = 0; split + 1 < numValidBands_; ++split) {
        // With three valid bands, split 0 turns the input into band 0 and a remainder, and split 1
        // turns that remainder into bands 1 and 2. Only the last split is given a top band to
        // write.
        float* const* top = split + 2 == numValidBands_ ? bands[split + 1] : nullptr;
        dsp::detail::ProcessAdmitted(set.twoBandSplits[split], split == 0 ? input : remainder, numFrames,
                                     bands[split], top, remainder);
    }
}

void CrossOver::FadeFromOldSet(unsigned numFrames, float* const* input) {
    // The old set runs only for as long as it is heard. With 100 frames of delay, a fade of 64 and
    // blocks of 128, that is 128 frames of the first block and 36 of the second.
    ProcessIIR(crossfade_.OldFramesIn(numFrames), input, oldSetOutputs_.Bands(),
               *filterSets_[crossfade_.OldSet()]);
    for (unsigned b = 0; b < numBands_; ++b)
        for (int c = 0; c < numChannels_; ++c)
            crossfade_.Blend(numFrames, oldSetOutputs_.Bands()[b][c], outputs_.Bands()[b][c]);
    // Blend reads its place from the crossfade's counters, so they move only once the last channel
    // is mixed.
    crossfade_.Advance(numFrames);
}

void CrossOver::CopyBand(unsigned numFrames, const float* const* input, float* const* band) const {
    for (int c = 0; c < numChannels_; ++c) vec::Move(numFrames, input[c], band[c]);
}

void CrossOver::SilenceBand(unsigned numFrames, float* const* band) const {
    for (int c = 0; c < numChannels_; ++c) vec::Zero(numFrames, band[c]);
}

}  // namespace dsp::crossover
