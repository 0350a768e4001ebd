#pragma once

/// @file
/// A processor that takes a bad sample as 0 gives, bit for bit, what it gives with 0 in its place.

#include <support/contract.h>
#include <support/player.h>

#include <limits>

namespace dsp::test {

/// Plays one stream to two new instances of a processor: as it comes, and with 0 in place of each bad sample.
/// Every output sample, latency and reading of the first must have the bits of the second's.
class ZeroedTwin {
public:
    ZeroedTwin(const Processor& processor, const Format& format);

    /// The instance that hears the stream as it comes.
    Player& AsPlayed() { return asPlayed_; }

    /// Plays one block of `input` to both, compares their output and latency, and gives the first's output.
    /// Unwritten frames read as `unwritten`.
    Signal Record(const Signal& input, std::size_t first, int frames,
                  float unwritten = std::numeric_limits<float>::quiet_NaN());

    void SetParameter(std::size_t index, double value);
    void Reset();
    double Latency();

    /// Ends both streams, compares the readings, and gives the first's.
    Readings Read();

    /// The first difference between the two, if any.
    const Breach& Parting() const { return parting_; }

    /// The output frame at which they parted: the first that differs, the first of a block that gave another
    /// count of frames, or the first after a block that left another latency.
    std::size_t PartingFrame() const { return partingFrame_; }

private:
    void Compare(const Signal& heard, const Signal& due);
    void Note(Breach breach, std::size_t frame);

    Player asPlayed_;
    Player zeroed_;
    std::size_t framesHeard_ = 0;
    Breach parting_;
    std::size_t partingFrame_ = 0;
};

}  // namespace dsp::test
