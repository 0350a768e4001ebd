/*
 * Feeds a processor one block at a time and collects what it writes. Play() and Record() both go
 * through Load(), which copies the input into the player's own buffers and aims the channel
 * pointers afresh, so in-place processing never touches the caller's signal. Record() then checks
 * the reported length and appends the output to the recording. The Processor is held by reference
 * and must outlive the player.
 */
#include <support/player.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace dsp::test {
namespace {

void PointAtLastFrames(Signal& buffers, int frames, std::vector<float*>& pointers) {
    for (std::size_t c = 0; c < pointers.size(); ++c)
        pointers[c] = buffers[c].data() + buffers.Frames() - frames;
}

}  // namespace

// Members initialise in order of declaration: the recording fixes the output channel count that
// the buffers after it use. The input buffers take the larger count, since they also serve as
// output when shared.
Player::Player(const Processor& processor, const Format& format, Buffers buffers)
    : processor_(processor),
      format_(format),
      sharesBuffers_(buffers == Buffers::kShared || processor.kind == Kind::kInPlaceEffect ||
                     processor.kind == Kind::kAnalyzer),
      instance_(processor.create(format)),
      recorded_(processor.kind == Kind::kAnalyzer ? 0 : processor.output.channels(format), 0),
      inBuffers_(std::max(format.channels, recorded_.Channels()), format.BlockRoom()),
      outBuffers_(recorded_.Channels(), OutputCapacity(format.BlockRoom())),
      in_(inBuffers_.Channels()),
      out_(outBuffers_.Channels()) {}

std::size_t Player::FramesToPlay() {
    // Latency counts output frames, but the stream is measured in input frames. At 2 output frames
    // per input frame, a latency of 100 needs 50 more.
    const double latency = std::ceil(Latency() / processor_.output.framesPerInput);
    return processor_.StreamFrames(static_cast<std::size_t>(format_.totalFrames) +
                                   static_cast<std::size_t>(latency));
}

std::size_t Player::LatencyFrames() {
    return static_cast<std::size_t>(std::ceil(Latency()));
}

double Player::Latency() {
    // An odd format or setting may leave a processor with an odd latency too.
    constexpr double kLongest = 1e9;
    const double reported = instance_->Latency();
    // A NaN fails the comparison and becomes 0; the upper bound keeps an infinity from reaching
    // the casts to whole numbers.
    return reported > 0 ? std::min(reported, kLongest) : 0;
}

Signal Player::TakeRecorded() {
    // The replacement keeps the channel count, which Record() loops over.
    return std::exchange(recorded_, Signal(recorded_.Channels(), 0));
}

void Player::Play(const Signal& input, std::size_t first, int frames) {
    Block block = Load(input, first, frames);
    instance_->Process(block);
}

void Player::Record(const Signal& input, std::size_t first, int frames, float unwritten) {
    Block block = Load(input, first, frames);
    // Fills only the separate output buffers. Where buffers are shared, block.out is the input,
    // and unwritten frames keep the input's samples.
    for (float* channel : out_) std::fill_n(channel, frames, unwritten);
    instance_->Process(block);
    // Must come before the copy, which trusts `produced` as its length.
    if (block.produced < 0 || block.produced > OutputCapacity(frames))
        throw std::length_error(processor_.name + " claims more output than it had room for");
    for (int c = 0; c < recorded_.Channels(); ++c)
        recorded_[c].insert(recorded_[c].end(), block.out[c], block.out[c] + block.produced);
}

Block Player::Load(const Signal& input, std::size_t first, int frames) {
    const int capacity = OutputCapacity(frames);
    // Growing may move the samples, so it has to precede the aiming of the pointers.
    if (static_cast<std::size_t>(frames) > inBuffers_.Frames()) inBuffers_.Resize(frames);
    if (static_cast<std::size_t>(capacity) > outBuffers_.Frames()) outBuffers_.Resize(capacity);
    PointAtLastFrames(inBuffers_, frames, in_);
    PointAtLastFrames(outBuffers_, capacity, out_);
    for (int c = 0; c < format_.channels; ++c) std::copy_n(input[c].data() + first, frames, in_[c]);
    // `produced` starts as `frames`, which stands for every kind that does not set it.
    return {in_.data(), sharesBuffers_ ? in_.data() : out_.data(), format_.channels, frames, capacity,
            frames};
}

int Player::OutputCapacity(int frames) const {
    if (processor_.kind != Kind::kRateChanger) return frames;
    const auto nominal = static_cast<int>(std::ceil(frames * processor_.output.framesPerInput));
    // 512 frames at a ratio of 2 with 16384 extra give 17408. The result is never below `frames`,
    // so Record() can fill that many.
    return std::max(frames, nominal + processor_.output.extraFrames);
}

}  // namespace dsp::test
