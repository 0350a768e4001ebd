/*
 * Turns a stream of energies into the mean squares of overlapping blocks. The caller asks
 * FramesToBoundary() how far it may go and passes that much or less to Add(), which yields a power
 * whenever a block ends.
 */
#include <zerizizerid/loudness/detail/gating_blocks.h>

#include <zerizizerid/utils/rounding.h>

#include <cassert>
#include <numeric>

namespace dsp::detail {
namespace {

constexpr double kBlockSeconds = 0.4;

}  // namespace

GatingBlocks::GatingBlocks(int sampleRate)
    : blockFrames_(SaturatingCast<std::size_t>(kBlockSeconds * sampleRate)) {
    if (!IsUsable()) return;
    // At 11025 Hz a block has 4410 frames and a hop 4410 - 3307 = 1103. Three whole hops cover
    // 3309 frames, which leaves a head of 1101. A hop is at least a quarter of a block, so there
    // are never more than three whole hops.
    hopFrames_ = blockFrames_ - 3 * blockFrames_ / 4;
    wholeHops_ = (blockFrames_ - 1) / hopFrames_;
    headFrames_ = blockFrames_ - wholeHops_ * hopFrames_;
}

std::size_t GatingBlocks::FramesToBoundary() const {
    return (hopPosition_ < headFrames_ ? headFrames_ : hopFrames_) - hopPosition_;
}

std::optional<double> GatingBlocks::Add(double energy, std::size_t frames) {
    assert(frames >= 1 && frames <= FramesToBoundary());
    hopEnergy_ += energy;
    hopPosition_ += frames;
    // This must precede StartNextHop(), which clears the energy and position it reads. Both happen
    // in one call when the head is as long as the hop.
    const std::optional<double> power = BlockPower();
    if (hopPosition_ == hopFrames_) StartNextHop();
    return power;
}

std::optional<double> GatingBlocks::BlockPower() const {
    if (hopPosition_ != headFrames_ || pastHops_ < wholeHops_) return std::nullopt;
    const double energy =
        std::accumulate(pastHopEnergies_.begin(), pastHopEnergies_.begin() + wholeHops_, hopEnergy_);
    return energy / static_cast<double>(blockFrames_);
}

void GatingBlocks::StartNextHop() {
    pastHopEnergies_ = {hopEnergy_, pastHopEnergies_[0], pastHopEnergies_[1]};
    ++pastHops_;
    hopEnergy_ = 0;
    hopPosition_ = 0;
}

}  // namespace dsp::detail
