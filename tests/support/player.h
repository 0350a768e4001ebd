#pragma once

#include <support/blocks.h>
#include <support/processor.h>
#include <support/samples.h>

#include <limits>

namespace dsp::test {

/// Plays the host to one new instance of a catalogued processor, whatever its kind.
///
/// Each block is handed over at the very end of a buffer, where the sanitizers see an overrun.
class Player {
public:
    enum class Buffers { kSeparate, kShared };

    Player(const Processor& processor, const Format& format, Buffers buffers = Buffers::kSeparate);

    Instance* operator->() { return instance_.get(); }

    /// The length of a stream that covers the selection and then flushes the latency.
    std::size_t FramesToPlay();

    /// The latency, in whole output frames; none where it is reported as negative or NaN.
    std::size_t LatencyFrames();

    /// Processes one block of `input` and discards the output. The player itself allocates nothing, unless
    /// the block is longer than any before it and the format's maximum.
    void Play(const Signal& input, std::size_t first, int frames);

    /// Processes one block of `input` and adds the output to Recorded(). Unwritten frames read as
    /// `unwritten`.
    void Record(const Signal& input, std::size_t first, int frames,
                float unwritten = std::numeric_limits<float>::quiet_NaN());

    /// Has no channels for an analyser.
    const Signal& Recorded() const { return recorded_; }

    /// Hands over Recorded() and starts it afresh, so that a long stream need not be kept whole.
    Signal TakeRecorded();

private:
    /// The reported latency in output frames, held to what a stream can flush: 0 where it is negative or NaN.
    double Latency();
    Block Load(const Signal& input, std::size_t first, int frames);
    int OutputCapacity(int frames) const;

    const Processor& processor_;
    Format format_;
    bool sharesBuffers_;
    std::unique_ptr<Instance> instance_;
    Signal recorded_;
    Signal inBuffers_;
    Signal outBuffers_;
    std::vector<float*> in_;
    std::vector<float*> out_;
};

}  // namespace dsp::test
