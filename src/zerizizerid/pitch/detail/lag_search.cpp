/*
 * Correlates a source with a reference through one FFT, then scans the lags for the greatest
 * likeness. Find() packs both signals into re_ and im_, and Correlate() overwrites re_ with the
 * correlation. The energy tables are summed from the same two buffers, so they must be filled
 * before that call.
 */
#include <zerizizerid/pitch/detail/lag_search.h>

#include <zerizizerid/pitch/detail/running_energy.h>
#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>
#include <cmath>

namespace dsp::pitch {

int LagSearch::Find(const MONOBUFFERRING& source, const float* reference, int segmentFrames,
                    int shortestLag) {
    constexpr int kSmallestTransform = 256;
    // Half the size is longer than a segment, and the zeroed other half keeps the correlation from
    // wrapping round. 1000 frames give a size of 2048; 100 give 256.
    Plan(std::max(kSmallestTransform, NextPowerOfTwo(2 * segmentFrames + 1)));
    const int half = size_ / 2;
    source.CopyOut(0, half, re_.data());
    std::copy_n(reference, half, im_.data());
    std::fill(re_.begin() + half, re_.end(), 0.0f);
    std::fill(im_.begin() + half, im_.end(), 0.0f);
    RunningEnergy(re_.data(), half, sourceEnergy_.data());
    RunningEnergy(im_.data(), half, referenceEnergy_.data());
    Correlate();

    float bestLikeness = 0;
    int bestLag = 0;
    for (int lag = shortestLag; lag < 4 * segmentFrames / 5; ++lag) {
        // Only the overlap at this lag counts, or long lags would score low merely for overlapping
        // less.
        const float energies = (sourceEnergy_[half] - sourceEnergy_[lag]) * referenceEnergy_[half - lag];
        if (energies <= 0) continue;
        const float likeness = re_[lag] / std::sqrt(energies);
        if (likeness > bestLikeness) {
            bestLikeness = likeness;
            bestLag = lag;
        }
    }
    return bestLag > shortestLag ? bestLag : 0;
}

void LagSearch::Plan(int size) {
    if (size == size_) return;
    fft_.reset(CreateFFTWorkingData_F(size));
    re_.resize(size);
    im_.resize(size);
    sourceEnergy_.resize(size / 2 + 1);
    referenceEnergy_.resize(size / 2 + 1);
    size_ = size;
}

// The source rides in the real part and the reference in the imaginary part of one transform.
void LagSearch::Correlate() {
    LFFTF(re_.data(), im_.data(), size_, 1, *fft_);
    // Bin 0 is its own mirror: it holds the source's sum beside the reference's.
    re_[0] *= im_[0];
    im_[0] = 0;
    for (int bin = 1; bin <= size_ / 2; ++bin) {
        const int mirror = size_ - bin;
        const float sourceRe = (re_[bin] + re_[mirror]) * 0.5f;
        const float sourceIm = (im_[bin] - im_[mirror]) * 0.5f;
        const float referenceRe = (im_[bin] + im_[mirror]) * 0.5f;
        const float referenceIm = (re_[mirror] - re_[bin]) * 0.5f;
        // Multiplying by the reference's conjugate gives a correlation, not a convolution.
        re_[bin] = re_[mirror] = sourceRe * referenceRe + sourceIm * referenceIm;
        im_[bin] = sourceIm * referenceRe - sourceRe * referenceIm;
        im_[mirror] = -im_[bin];
    }
    LFFTF(re_.data(), im_.data(), size_, -1, *fft_);
}

}  // namespace dsp::pitch
