/*
 * Times a catalogued processor on a stream of blocks with Google Benchmark. RegisterStream stores
 * a workload in a closure, and TimeStream runs it later: it settles the format first, because the
 * input is made to the format's length, then plays the input and any silence after it. Each
 * iteration starts from a new player, so no state of the processor carries over, while the block
 * times are shared by all iterations.
 */
#include <harness/workload.h>

#include <support/player.h>
#include <support/signals.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace dsp::bench {
namespace {

using test::Format;
using test::Processor;
using test::Signal;

/// Keeps the best time of each block over all iterations, so that being pre-empted once does not count.
class BlockTimes {
public:
    template <class Action>
    void Time(std::size_t block, Action action) {
        const auto start = std::chrono::steady_clock::now();
        action();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // Blocks must be numbered from 0 without gaps. The first run of a block appends its time,
        // which makes the next line a no-op; later runs can only lower it.
        if (block == seconds_.size()) seconds_.push_back(elapsed.count());
        seconds_[block] = std::min(seconds_[block], elapsed.count());
    }

    // Needs at least one timed block, since an empty range has no maximum.
    double SlowestSeconds() const { return std::ranges::max(seconds_); }

private:
    std::vector<double> seconds_;
};

void TimeStream(benchmark::State& state, const Processor& processor, const Workload& workload) {
    Format format = FormatFor(processor, workload);
    const Signal input = InputFor(format, workload);
    const Signal silence(format.channels, workload.silentRepeats > 0 ? input.Frames() : 0);
    // Every entry starts as a pointer to the one silence, then the first is replaced by the input.
    std::vector<const Signal*> stream(1 + workload.silentRepeats, &silence);
    stream.front() = &input;
    // Must come after InputFor, which reads totalFrames as the length of the input alone. With 5
    // silent repeats the stream has 6 signals, and the player is made for six times that length.
    format.totalFrames *= std::ssize(stream);

    const test::BlockSizes blocks(format.maxFrames);
    std::optional<test::Player> player;
    BlockTimes blockTimes;

    const auto playStream = [&] {
        std::size_t block = 0;
        for (const Signal* signal : stream) {
            blocks.ForEach(signal->Frames(), [&](std::size_t first, int frames) {
                const auto play = [&] { player->Play(*signal, first, frames); };
                // Numbering runs on from one signal to the next but starts again with each pass,
                // so passes compete for a block's best time just as iterations do.
                workload.slowestBlock ? blockTimes.Time(block++, play) : play();
            });
        }
    };
    for ([[maybe_unused]] auto iteration : state) {
        state.PauseTiming();
        // Also destroys the player of the previous iteration, so its teardown stays out of the
        // time as well.
        player.emplace(processor, format);
        state.ResumeTiming();
        for (int pass = 0; pass < processor.checks.passes; ++pass) playStream();
        benchmark::DoNotOptimize((*player)->Read());
    }

    state.counters[kAudioSecondsCounter] =
        static_cast<double>(input.Frames() * stream.size()) / format.sampleRate;
    // The block's time is divided by its duration: 512 frames at 44100 Hz last 11.6 ms, so a
    // slowest block of 2.9 ms gives 0.25.
    if (workload.slowestBlock)
        state.counters[kSlowestBlockCounter] =
            blockTimes.SlowestSeconds() * format.sampleRate / format.maxFrames;
}

}  // namespace

Format FormatFor(const Processor& processor, const Workload& workload) {
    Format format = processor.UsualFormat();
    if (workload.channels > 0) format.channels = workload.channels;
    if (workload.sampleRate > 0) format.sampleRate = workload.sampleRate;
    if (workload.blockFrames > 0) format.maxFrames = workload.blockFrames;
    const auto frames = static_cast<long long>(test::FramesIn(workload.seconds, format.sampleRate));
    // Rounds down to whole blocks, but to one at least: 5 s at 44100 Hz are 220500 frames, which
    // become 430 blocks of 512, or 220160 frames.
    format.totalFrames = std::max(frames / format.maxFrames, 1LL) * format.maxFrames;
    return format;
}

Signal InputFor(const Format& format, const Workload& workload) {
    if (!workload.input) return test::Programme(format.channels, format.totalFrames, format.sampleRate);
    return workload.input(format);
}

Workload SilentInput() {
    return {
        .name = "silence",
        .input = [](const Format& format) { return Signal(format.channels, format.totalFrames); },
    };
}

Workload DecayingTail() {
    const auto soundThenSilence = [](const Format& format) {
        // A quarter of a second of sound, 11025 frames at 44100 Hz, before the signal is brought
        // to its full length.
        Signal signal = test::Programme(format.channels, format.sampleRate / 4, format.sampleRate);
        signal.Resize(format.totalFrames);
        return signal;
    };
    return {.name = "tail", .input = soundThenSilence, .silentRepeats = 5};
}

void RegisterStream(const Processor& processor, const Workload& workload) {
    // The workload is copied because the closure runs after this call has returned, when a
    // temporary passed as the argument is gone.
    const auto run = [&processor, workload](benchmark::State& state) {
        TimeStream(state, processor, workload);
    };
    benchmark::RegisterBenchmark((processor.name + workload.Suffix()).c_str(), run)->MeasureProcessCPUTime();
}

}  // namespace dsp::bench
