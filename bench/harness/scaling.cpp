#include <harness/scaling.h>

#include <harness/workload.h>

#include <support/blocks.h>
#include <support/player.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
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

/// What the target asks of eight threads: six times the throughput of one.
constexpr double kShareOfIdealSpeedUp = 0.75;

/// The usual workload of one processor, which every thread of a batch plays in full.
class Stream {
public:
    explicit Stream(const Processor& processor)
        : processor_(processor),
          format_(FormatFor(processor, Workload{})),
          input_(InputFor(format_, Workload{})) {}

    /// The wall-clock seconds that `threads` new instances take to play the stream at once.
    double TimeBatch(int threads) const {
        std::atomic<int> ready = 0;
        std::atomic<bool> go = false;
        std::vector<Clock::time_point> ends(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                test::Player player(processor_, format_);
                ready.fetch_add(1);
                while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
                Play(player);
                ends[t] = Clock::now();
            });
        }
        while (ready.load() < threads) std::this_thread::yield();
        const Clock::time_point start = Clock::now();
        go.store(true, std::memory_order_release);
        for (std::thread& worker : workers) worker.join();
        return std::chrono::duration<double>(std::ranges::max(ends) - start).count();
    }

    /// The fastest of several batches.
    double BestBatch(int threads) const {
        double best = 0;
        double total = 0;
        for (int batch = 0; batch < kLeastBatches || total < kMinimumSeconds; ++batch) {
            const double seconds = TimeBatch(threads);
            best = batch == 0 ? seconds : std::min(best, seconds);
            total += seconds;
        }
        return best;
    }

private:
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
};

}  // namespace

int PrintThreadScaling(int threads, const std::string& filter) {
    const std::regex pattern(filter);
    const double target = kShareOfIdealSpeedUp * threads;
    std::printf("%-48s %12s %12s %9s  %s\n", "Benchmark", "1 thread ms", "batch ms", "speed-up", "Result");
    int timed = 0;
    for (const Processor& processor : test::Catalogue()) {
        if (!std::regex_search(processor.name, pattern)) continue;
        const Stream stream(processor);
        const double single = stream.BestBatch(1);
        const double batch = stream.BestBatch(threads);
        const double speedUp = threads * single / batch;
        std::printf("%-48s %12.2f %12.2f %9.2f  %s\n", processor.name.c_str(), 1e3 * single, 1e3 * batch,
                    speedUp, speedUp >= target ? "met" : "missed");
        std::fflush(stdout);
        ++timed;
    }
    std::printf("Target: %d instances on %d threads reach %.1f times the throughput of one.\n", threads,
                threads, target);
    return timed;
}

}  // namespace dsp::bench
