/*
 * Smooth() puts a liftered copy of the lowest bins into liftered_, then runs the one-pole smoother
 * up and down over the spectrum in place, and finally blends the copy back in at the low end. The
 * copy has to come first, because the passes overwrite the bins it is made from.
 */
#include <zerizizerid/stretch/dezido/detail/formant/spectral_envelope.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>

#include <algorithm>
#include <cassert>

namespace dsp::stretch::dezido {
namespace {

constexpr int kSmoothingPasses = 8;
constexpr float kBlendStartHz = 4;
constexpr float kBlendEndHz = 9;

}  // namespace

void SpectralEnvelope::Init(float sampleRate, int fftSize, int coarseSize) {
    assert(4 <= coarseSize && coarseSize <= fftSize / 2);
    fft_.SetSize(coarseSize);
    cepstrum_.resize(coarseSize + 2);
    liftered_.resize(coarseSize);
    // At 44100 Hz with an fftSize of 4096 the limits fall on 0.37 and 0.84, so they round to bins
    // 0 and 1, and bin 0 alone is replaced. The caps below keep BlendLowEnd() inside liftered_.
    const auto binOf = [&](float hz) { return RoundToInt32(hz * static_cast<float>(fftSize) / sampleRate); };
    blendStart_ = std::min(binOf(kBlendStartHz), coarseSize - 1);
    blendEnd_ = std::min(binOf(kBlendEndHz), coarseSize);
}

void SpectralEnvelope::Smooth(std::span<float> bins, float coefficient, int lifterLength, float lifterFloor) {
    assert(bins.size() > liftered_.size() && lifterLength >= 2);
    Lifter(bins, lifterLength, lifterFloor);
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
        SmoothOnePole(bins.begin(), bins.end(), coefficient);
        SmoothOnePole(bins.rbegin(), bins.rend(), coefficient);
    }
    BlendLowEnd(bins);
}

void SpectralEnvelope::Lifter(std::span<const float> bins, int length, float floor) {
    fft_.Forward(bins.data(), cepstrum_.data());
    const std::span terms{kivaccelerate::AsComplex(cepstrum_.data()), cepstrum_.size() / 2};
    // A length of 10 scales term 8 by 0.75 and term 9 by 0.25, and clears the rest from 10 on. The
    // start is not negative because length is at least 2.
    for (int term = length - 2; term < std::ssize(terms); ++term) {
        if (term >= length)
            terms[term] = 0;
        else
            terms[term] *= term == length - 2 ? 0.75f : 0.25f;
    }
    fft_.Inverse(cepstrum_.data(), liftered_.data());
    kivaccelerate::utility::Threshold_LT_InPlace(blendEnd_, liftered_.data(), floor);
}

void SpectralEnvelope::BlendLowEnd(std::span<float> bins) const {
    std::copy_n(liftered_.begin(), blendStart_, bins.begin());
    for (int bin = blendStart_; bin < blendEnd_; ++bin) {
        // With limits 3 and 6, bins 3, 4 and 5 take shares of 1, 2/3 and 1/3. Equal limits skip
        // the loop, so the divisor is not 0.
        const float share = static_cast<float>(blendEnd_ - bin) / static_cast<float>(blendEnd_ - blendStart_);
        bins[bin] += share * (liftered_[bin] - bins[bin]);
    }
}

}  // namespace dsp::stretch::dezido
