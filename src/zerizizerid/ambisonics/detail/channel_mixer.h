#pragma once

#include <kivaccelerate/aligned_vector.h>

#include <Eigen/Core>

#include <algorithm>
#include <cstddef>

namespace dsp::ambi {

/// The processors work in chunks of this length, so that many channels stay in the cache and no storage
/// depends on the host's block size.
inline constexpr int kChunkFrames = 256;

/// Calls `process(first, count)` for each chunk of a block.
template <class Process>
void ForEachChunk(std::size_t frames, Process process) {
    for (std::size_t first = 0; first < frames; first += kChunkFrames)
        process(first, std::min<std::size_t>(frames - first, kChunkFrames));
}

/// Gains from channels (the columns) to outputs (the rows).
using MixMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

struct ChannelRange {
    int begin;
    int end;
};

/// Forms weighted sums of the channels of one chunk, in double precision. Only the constructor allocates.
class ChannelMixer {
public:
    explicit ChannelMixer(int numChannels);

    /// Copies the chunk, so its memory may receive the sums.
    void Load(const float* const* channels, std::size_t first, std::size_t count);

    /// Load() for the host's input: a NaN, an infinity or a sample beyond 2^20 in magnitude becomes 0.
    void LoadAdmitted(const float* const* channels, std::size_t first, std::size_t count);

    /// Writes the sum of `channels`, each with its gain in `row`.
    void Mix(const MixMatrix& gains, int row, ChannelRange channels, float* out);

private:
    double* Channel(int index) { return samples_.data() + std::ptrdiff_t{index} * kChunkFrames; }

    int numChannels_;
    std::size_t count_ = 0;
    kivaccelerate::AlignedVector<double> samples_;
    kivaccelerate::AlignedVector<double> sum_;
};

}  // namespace dsp::ambi
