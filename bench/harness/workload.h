#pragma once

#include <support/processor.h>
#include <support/samples.h>

#include <functional>
#include <string>

namespace dsp::bench {

/// What a catalogued processor is timed on. A field left alone keeps the processor's usual value:
/// 44.1 kHz stereo programme material in blocks of 512 frames, as far as its limits allow.
struct Workload {
    /// Needed as soon as any other field is set: the benchmark is called "processor@name".
    std::string name{};

    int channels = 0;
    int sampleRate = 0;
    int blockFrames = 0;
    double seconds = 5;

    /// Makes `format.channels` channels of `format.totalFrames` frames.
    std::function<test::Signal(const test::Format& format)> input{};

    /// How often silence as long as the input follows it. One buffer serves every time, so that a long
    /// stream finds its samples in the cache as often as the usual one does.
    int silentRepeats = 0;

    /// Also reports the slowest block, as a share of a block's duration.
    bool slowestBlock = false;

    /// What follows the processor's name in the name of the benchmark.
    std::string Suffix() const { return name.empty() ? "" : "@" + name; }
};

Workload SilentInput();

/// A moment of sound, then silence for as long as a tail takes to sink towards subnormal numbers.
Workload DecayingTail();

/// The counters that the benchmark of a stream reports.
inline constexpr char kAudioSecondsCounter[] = "audio_seconds";
inline constexpr char kSlowestBlockCounter[] = "slowest_block";

/// The format, with the whole stream as its selection, on which `workload` times `processor`.
test::Format FormatFor(const test::Processor& processor, const Workload& workload);

/// The input of that stream.
test::Signal InputFor(const test::Format& format, const Workload& workload);

/// Registers the benchmark of `processor`, which must outlive the run, on `workload`. Each iteration
/// plays the whole input to a new instance, whose making is not timed. The time is that of all threads.
void RegisterStream(const test::Processor& processor, const Workload& workload);

}  // namespace dsp::bench
