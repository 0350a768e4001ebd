/*
 * Scores every offset of a pattern within a longer signal by squared distance, which it expands
 * into the window's energy plus the pattern's energy minus twice their correlation. Running sums
 * give the first term and one FFT convolution gives the correlations for all offsets at once. The
 * scratch arrays are members that each search overwrites, so one matcher cannot serve two searches
 * at the same time.
 */
#include <zerizizerid/pitch/detail/splice_matcher.h>

#include <kivaccelerate/statistics.h>
#include <zerizizerid/pitch/detail/running_energy.h>

#include <algorithm>
#include <cassert>
#include <limits>
#include <numeric>

namespace dsp::pitch {

SpliceMatcher::SpliceMatcher(int capacity) : energy_(capacity + 1) {
    const int largest = NextFFTSize(capacity);
    plans_.resize(FloorLog2(largest) + 1);
    for (int size = NextFFTSize(0); size <= largest; size *= 2) plans_[FloorLog2(size)] = CopyableFFT(size);
    for (auto* part : {&searchRe_, &searchIm_, &patternRe_, &patternIm_}) part->resize(largest);
}

int SpliceMatcher::Match(const float* search, const float* pattern, int offsets, int length, bool forced) {
    const int frames = offsets + length;
    // The running sums need one entry more than there are frames, because a window's energy is the
    // difference of the sums at its two ends.
    assert(frames < std::ssize(energy_));
    const int size = NextFFTSize(frames);
    for (auto* part : {&searchRe_, &searchIm_, &patternRe_, &patternIm_})
        std::fill_n(part->data(), size, 0.0f);
    std::copy_n(search, frames, searchRe_.data());
    // Reversing the pattern turns convolution into correlation, and the result for an offset lands
    // at `offset` + `length` - 1. In a transform of at least `frames`, wrap-around reaches only
    // the entries before `length` - 1, which are not read.
    std::reverse_copy(pattern, pattern + length, patternRe_.data());
    RunningEnergy(search, frames, energy_.data());
    const float patternEnergy = std::inner_product(pattern, pattern + length, pattern, 1.0f);
    Convolve(size);

    const float scale = 2 / static_cast<float>(size);
    float least = std::numeric_limits<float>::infinity();
    // This stays -1, even when forced, if there are no offsets or if every distance is NaN.
    int best = -1;
    for (int offset = 0; offset < offsets; ++offset) {
        const float distance = (energy_[offset + length] - energy_[offset]) + patternEnergy -
                               scale * searchRe_[offset + length - 1];
        if (distance <= least) {
            least = distance;
            best = offset;
        }
    }

    constexpr float kPoorMatch = 0.4f;
    constexpr float kAudibleEnergy = 0.2f;
    return least > kPoorMatch * patternEnergy && patternEnergy > kAudibleEnergy && !forced ? -1 : best;
}

void SpliceMatcher::Convolve(int size) {
    CopyableFFT& fft = plans_[FloorLog2(size)];
    fft.Forward(searchRe_, searchIm_);
    fft.Forward(patternRe_, patternIm_);
    for (int bin = 0; bin < size; ++bin) {
        // The real part waits in a local because the next line still needs the old searchRe_.
        const float re = searchRe_[bin] * patternRe_[bin] - searchIm_[bin] * patternIm_[bin];
        searchIm_[bin] = searchRe_[bin] * patternIm_[bin] + searchIm_[bin] * patternRe_[bin];
        searchRe_[bin] = re;
    }
    fft.Inverse(searchRe_, searchIm_);
}

double GetCorrelationAndSQ(const float* a, const float* b, unsigned count) {
    double sum = 0;
    for (unsigned i = 0; i < count; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

// Reads `count` frames on both sides of `at`. Peaks of 1 before and 0.5 after give 1.5, which
// lifts 0.5 to 0.75.
float GetInsertWaveScale(const float* at, unsigned count) {
    const float after = kivaccelerate::utility::MaxAbs(count, at);
    const float before = kivaccelerate::utility::MaxAbs(count, at - count);
    return after == 0 ? 1 : (after + before) / 2 / after;
}

}  // namespace dsp::pitch
