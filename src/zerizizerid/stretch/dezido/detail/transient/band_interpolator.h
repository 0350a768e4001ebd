#pragma once

#include <kivaccelerate/aligned_vector.h>

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace dsp::utility {

/// Spreads one value for each band over the bins of an FFT, along a curve through the band centres.
///
/// The curve is flat outside the centres, straight in the first and last interval, and a cubic through
/// four neighbours elsewhere, where it can overshoot. With only two bands the line runs on past the second.
class BandInterpolator {
public:
    /// Needs at least two centres, rising. Allocates.
    void Init(std::span<const float> centersHz, unsigned fftSize, float sampleRate);

    /// Reads a value for each centre and writes `fftSize` / 2 + 1; nothing before Init().
    void Apply(const float* perBand, float* perBin) const;

private:
    static constexpr std::size_t kMaxTerms = 4;

    /// The consecutive bands that one piece of the curve passes through.
    struct Support {
        std::size_t firstBand;
        std::size_t bands;
        bool operator==(const Support&) const = default;
    };

    /// Neighbouring bins with the same support, which can be computed as vectors.
    struct Run {
        Support support;
        std::size_t firstBin;
        std::size_t bins;
    };

    static Support SupportAt(float hz, std::span<const float> centersHz);

    std::vector<Run> runs_;

    /// weights_[i][bin] belongs to band i of the bin's support.
    std::array<kivaccelerate::AlignedVector<float>, kMaxTerms> weights_;
};

}  // namespace dsp::utility
