/*
 * Plays one input through two Players of the same Processor, one as given and one with the input
 * first passed through Admitted(), and notes where their results first part. Parameters and resets
 * go to both, so that the input stays the only difference between them. Blocks, latencies and
 * readings are compared bit for bit, and callers get the values of the player fed the input as
 * given. framesHeard_ counts output over all blocks, which turns a place within a block into a
 * place in the stream.
 */
#include <support/zeroed_twin.h>

#include <support/signals.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <sstream>
#include <tuple>
#include <utility>

namespace dsp::test {
namespace {

/// With enough digits that values with other bits read otherwise.
template <class Value, class... Parts>
std::string Text(const Parts&... parts) {
    std::ostringstream text;
    // 9 digits for float and 17 for double. The caller names Value because the parts also include
    // text and counts.
    text << std::setprecision(std::numeric_limits<Value>::max_digits10);
    (text << ... << parts);
    return text.str();
}

// -0 for 0 counts as a difference, and so does one NaN for another.
bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

ZeroedTwin::ZeroedTwin(const Processor& processor, const Format& format)
    : asPlayed_(processor, format), zeroed_(processor, format) {}

Signal ZeroedTwin::Record(const Signal& input, std::size_t first, int frames, float unwritten) {
    const Signal zeroed = Admitted(input.Slice(first, static_cast<std::size_t>(frames)));
    asPlayed_.Record(input, first, frames, unwritten);
    // Starts at 0, not `first`, because the slice already begins there.
    zeroed_.Record(zeroed, 0, frames, unwritten);
    Signal heard = asPlayed_.TakeRecorded();
    Compare(heard, zeroed_.TakeRecorded());
    // Advanced only after Compare(), which adds the old count to a frame within the block: after
    // 512 frames, a difference at frame 3 is noted as 515. Latency() comes next, so its message
    // includes this block.
    framesHeard_ += heard.Frames();
    // Called for its comparison; the value is not needed here.
    Latency();
    return heard;
}

void ZeroedTwin::SetParameter(std::size_t index, double value) {
    asPlayed_->SetParameter(index, value);
    zeroed_->SetParameter(index, value);
}

// framesHeard_ and any noted breach stay as they are, so frame positions keep counting across a
// reset.
void ZeroedTwin::Reset() {
    asPlayed_->Reset();
    zeroed_->Reset();
}

double ZeroedTwin::Latency() {
    const double heard = asPlayed_->Latency();
    const double due = zeroed_->Latency();
    if (!SameBits(heard, due))
        Note(Text<double>("after ", framesHeard_, " frames of output, it reports a latency of ", heard,
                          " for ", due),
             framesHeard_);
    return heard;
}

Readings ZeroedTwin::Read() {
    const Readings heard = asPlayed_->Read();
    const Readings due = zeroed_->Read();
    // A reading answers for the whole stream, so no one bad sample can be named.
    if (heard.size() != due.size())
        Note(Text<double>("at the end of the stream, ", heard.size(), " readings for ", due.size()),
             framesHeard_);
    // Stops at the shorter list. If the sizes differ, that breach is already noted and Note()
    // ignores what this loop finds.
    for (std::size_t i = 0; i < std::min(heard.size(), due.size()); ++i)
        if (!SameBits(heard[i], due[i]))
            Note(Text<double>("at the end of the stream, reading ", i, " is ", heard[i], " for ", due[i]),
                 framesHeard_);
    return heard;
}

void ZeroedTwin::Compare(const Signal& heard, const Signal& due) {
    if (heard.Frames() != due.Frames())
        return Note(Text<double>("after ", framesHeard_, " frames of output, a block gives ", heard.Frames(),
                                 " frames for ", due.Frames()),
                    framesHeard_);
    // The block length stands for no difference, and mismatch() gives the same value for a channel
    // that agrees throughout. The earliest frame over the channels wins: if channel 0 parts at 40
    // and channel 1 at 12, channel 1 is named. On a tie the lower channel stays.
    std::size_t frame = heard.Frames();
    int channel = 0;
    for (int c = 0; c < heard.Channels(); ++c) {
        // SameBits is overloaded, so its bare name cannot be passed to the algorithm.
        const auto same = [](float a, float b) { return SameBits(a, b); };
        const auto at =
            static_cast<std::size_t>(std::ranges::mismatch(heard[c], due[c], same).in1 - heard[c].begin());
        if (at < frame) std::tie(frame, channel) = std::pair(at, c);
    }
    if (frame < heard.Frames())
        Note(Text<float>("channel ", channel, " differs first at output frame ", framesHeard_ + frame, ": ",
                         heard[channel][frame], " for ", due[channel][frame]),
             framesHeard_ + frame);
}

// Keeps the first breach and drops later ones. partingFrame_ is set together with parting_, so it
// has a meaning only once a breach is held.
void ZeroedTwin::Note(Breach breach, std::size_t frame) {
    if (parting_) return;
    parting_ = std::move(breach);
    partingFrame_ = frame;
}

}  // namespace dsp::test
