#pragma once

#include <kivaccelerate/aligned_vector.h>

#include <array>
#include <vector>

namespace dsp::crossover::detail {

inline constexpr unsigned kMaxBands = 4;
inline constexpr unsigned kMaxCutoffs = kMaxBands - 1;

/// One block for each channel of each band, in one piece of memory.
class BandBuffers {
public:
    BandBuffers() = default;
    BandBuffers(const BandBuffers&) = delete;
    BandBuffers& operator=(const BandBuffers&) = delete;

    /// Makes every block `frames` of silence, and moves the pointers.
    void Allocate(std::size_t numChannels, std::size_t frames) {
        samples_.assign(kMaxBands * numChannels * frames, 0);
        channels_.resize(kMaxBands * numChannels);
        for (std::size_t i = 0; i < channels_.size(); ++i) channels_[i] = samples_.data() + i * frames;
        for (std::size_t band = 0; band < kMaxBands; ++band)
            bands_[band] = channels_.data() + band * numChannels;
    }

    /// Indexed by band, then by channel.
    float* const* const* Bands() { return bands_.data(); }

private:
    kivaccelerate::AlignedVector<float> samples_;
    std::vector<float*> channels_;
    std::array<float* const*, kMaxBands> bands_{};
};

}  // namespace dsp::crossover::detail
