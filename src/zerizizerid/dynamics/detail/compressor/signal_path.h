#pragma once

#include <kivcore/flags.h>
#include <kivcore/small_block_allocator.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace dsp::dynamics::detail {

inline constexpr std::size_t kChunkFrames = 256;

/// One value for each frame of a chunk.
using ChunkValues = std::array<float, kChunkFrames>;

/// A run of frames of the host's block.
struct Chunk {
    /// The mask has no bit for the channels from 64 up.
    bool IsSilent(std::size_t channel) const {
        return channel < 64 && silence.Test(static_cast<unsigned>(channel));
    }

    std::span<const float> In(std::size_t channel) const { return {in[channel] + first, frames}; }
    std::span<float> Out(std::size_t channel) const { return {out[channel] + first, frames}; }

    /// Calls `process` with each chunk of a block.
    template <class Process>
    void Split(Process process) const {
        for (std::size_t done = 0; done < frames; done += kChunkFrames)
            process(Chunk{in, out, silence, std::min(frames - done, kChunkFrames), first + done});
    }

    const float* const* in;
    float* const* out;
    kivcore::utility::ChannelFlags silence;
    std::size_t frames;
    std::size_t first = 0;
};

/// The audio's own way through a compressor: past the input meters, through a short delay that lets the gain
/// act ahead of it, and through that gain. Silent channels are neither read nor written.
class SignalPath {
public:
    /// Keeps what the surviving channels hold, unless the lines get shorter. They hold at least one sample.
    void Resize(std::size_t numChannels, std::size_t lineLength);

    /// `chunk` itself, or the same chunk reading copies of its sounding channels in which the bad samples are
    /// 0. The copies last until the next call.
    Chunk Admit(const Chunk& chunk);

    void ClearLines();
    void ClearMeters();

    std::size_t NumChannels() const { return lines_.size(); }
    unsigned Latency() const { return static_cast<unsigned>(lineLength_ - 1); }

    /// Moves the peak of each channel to `levels`, if that has one element for each.
    void TakeMeters(kivcore::utility::SmallBlockAllocator::vector<float>& levels);

    /// Feeds the meters, and writes the largest magnitude of each frame.
    void MeasurePeaks(const Chunk& chunk, ChunkValues& peaks);

    void MeasureMeanSquares(const Chunk& chunk, ChunkValues& meanSquares) const;

    void DelayAndScale(const Chunk& chunk, const ChunkValues& gains);

private:
    void Delay(std::vector<float>& line, const float* in, std::span<float> out) const;

    std::vector<float> meters_;
    std::vector<std::vector<float>> lines_;
    dsp::detail::OrdinaryInput ordinary_;
    std::vector<const float*> chunkIn_;  ///< The chunk's channels from its first frame, for the guard.
    std::vector<float*> chunkOut_;
    std::size_t lineLength_ = 1;
    std::size_t position_ = 0;
};

}  // namespace dsp::dynamics::detail
