#include <harness/scaling.h>

#include <harness/workload.h>

#include <sys/resource.h>

#include <support/blocks.h>
#include <support/player.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <numeric>
#include <regex>
#include <thread>
#include <vector>

namespace dsp::bench {
namespace {

using Clock = std::chrono::steady_clock;
using test::Processor;

/// Batches are repeated until they have taken this long in all, and at least kLeastBatches times.
constexpr double kMinimumSeconds = 0.5;
constexpr int kLeastBatches = 3;

/// A thread plays the stream to new instances until it has worked this long, or has used kMostPlays.
constexpr double kLeastPlaySeconds = 0.02;
constexpr int kMostPlays = 32;

/// What the target asks of eight threads: six times the throughput of one.
constexpr double kShareOfIdealSpeedUp = 0.75;

/// What a batch took: by the wall clock, and on the clock of each thread, on average.
struct BatchTime {
    double wallSeconds;
    double threadSeconds;
    double waits;  ///< How often a thread gave up the processor of its own accord, as for a lock.
};

/// The processor time of the calling thread, which stands still while the thread waits or is pre-empted.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

long VoluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

/// The usual workload of one processor, which every thread of a batch plays in full, to as many new
/// instances as it takes to outlast the moments that a thread may wait to be scheduled.
class Stream {
public:
    explicit Stream(const Processor& processor)
        : processor_(processor),
          format_(FormatFor(processor, Workload{})),
          input_(InputFor(format_, Workload{})) {
        const double once = TimeBatch(1).wallSeconds;
        plays_ = std::clamp(static_cast<int>(std::ceil(kLeastPlaySeconds / once)), 1, kMostPlays);
    }

    /// The fastest of several batches, on each clock, for one play of the stream.
    BatchTime BestBatch(int threads) const {
        BatchTime best = TimeBatch(threads);
        double total = best.wallSeconds;
        for (int batch = 1; batch < kLeastBatches || total < kMinimumSeconds; ++batch) {
            const BatchTime time = TimeBatch(threads);
            best = {std::min(best.wallSeconds, time.wallSeconds),
                    std::min(best.threadSeconds, time.threadSeconds), std::min(best.waits, time.waits)};
            total += time.wallSeconds;
        }
        return {best.wallSeconds / plays_, best.threadSeconds / plays_, best.waits};
    }

private:
    /// How long `threads` threads take to play the stream to `plays_` new instances each, at once.
    BatchTime TimeBatch(int threads) const {
        std::atomic<int> ready = 0;
        std::atomic<bool> go = false;
        std::vector<Clock::time_point> ends(threads);
        std::vector<double> threadSeconds(threads);
        std::vector<long> waits(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                std::vector<std::unique_ptr<test::Player>> players(plays_);
                for (auto& player : players) player = std::make_unique<test::Player>(processor_, format_);
                ready.fetch_add(1);
                while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
                const double started = ThreadSeconds();
                const long switches = VoluntarySwitches();
                for (auto& player : players) Play(*player);
                ends[t] = Clock::now();
                threadSeconds[t] = ThreadSeconds() - started;
                waits[t] = VoluntarySwitches() - switches;
            });
        }
        while (ready.load() < threads) std::this_thread::yield();
        const Clock::time_point start = Clock::now();
        go.store(true, std::memory_order_release);
        for (std::thread& worker : workers) worker.join();
        return {std::chrono::duration<double>(std::ranges::max(ends) - start).count(),
                std::accumulate(threadSeconds.begin(), threadSeconds.end(), 0.0) / threads,
                std::accumulate(waits.begin(), waits.end(), 0.0) / threads};
    }

    void Play(test::Player& player) const {
        const test::BlockSizes blocks(format_.maxFrames);
        for (int pass = 0; pass < processor_.checks.passes; ++pass)
            blocks.ForEach(input_.Frames(),
                           [&](std::size_t first, int frames) { player.Play(input_, first, frames); });
        (void)player->Read();
    }

    const Processor& processor_;
    test::Format format_;
    test::Signal input_;
    int plays_ = 1;
};

}  // namespace

int PrintThreadScaling(int threads, const std::string& filter) {
    const std::regex pattern(filter);
    const double target = kShareOfIdealSpeedUp * threads;
    std::printf("%-48s %12s %12s %9s %7s %7s  %s\n", "Benchmark (ms a stream)", "1 thread", "batch",
                "speed-up", "work x", "waits", "Result");
    int timed = 0;
    for (const Processor& processor : test::Catalogue()) {
        if (!std::regex_search(processor.name, pattern)) continue;
        const Stream stream(processor);
        const BatchTime single = stream.BestBatch(1);
        const BatchTime batch = stream.BestBatch(threads);
        const double speedUp = threads * single.wallSeconds / batch.wallSeconds;
        std::printf("%-48s %12.2f %12.2f %9.2f %7.2f %7.1f  %s\n", processor.name.c_str(),
                    1e3 * single.wallSeconds, 1e3 * batch.wallSeconds, speedUp,
                    batch.threadSeconds / single.threadSeconds, batch.waits,
                    speedUp >= target ? "met" : "missed");
        std::fflush(stdout);
        ++timed;
    }
    std::printf(
        "Work x: the processor time of each thread of the batch over that of the single one; far above 1,\n"
        "the instances contend for memory or for shared data. Waits: how often a thread gave up its\n"
        "processor unasked, as for a lock, in the batch with fewest. A low speed-up with neither is a busy\n"
        "machine.\n");
    std::printf("Target: %d instances on %d threads reach %.1f times the throughput of one.\n", threads,
                threads, target);
    return timed;
}

}  // namespace dsp::bench
