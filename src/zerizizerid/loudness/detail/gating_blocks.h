#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace dsp::detail {

/// Gathers a stream's energy into blocks of 400 ms that start a quarter of a block, rounded up, apart.
///
/// A block is some whole hops and the head of one more, so the energies of those hops are all the history
/// that it takes.
class GatingBlocks {
public:
    GatingBlocks() = default;
    explicit GatingBlocks(int sampleRate);

    /// Without a frame in a block, nothing may be added.
    bool IsUsable() const { return blockFrames_ != 0; }

    /// The most frames that the next Add() may cover; at least 1.
    std::size_t FramesToBoundary() const;

    /// Adds the energy of the next `frames`. If they end a block, returns its mean square.
    std::optional<double> Add(double energy, std::size_t frames);

private:
    std::optional<double> BlockPower() const;
    void StartNextHop();

    std::size_t blockFrames_ = 0;
    std::size_t hopFrames_ = 0;
    std::size_t wholeHops_ = 0;
    std::size_t headFrames_ = 0;  ///< From 1 to hopFrames_.

    std::array<double, 3> pastHopEnergies_{};  ///< The newest first.
    std::size_t pastHops_ = 0;
    double hopEnergy_ = 0;
    std::size_t hopPosition_ = 0;
};

}  // namespace dsp::detail
